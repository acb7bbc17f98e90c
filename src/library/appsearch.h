#pragma once
// Finding an app by what the user types: letter case and full or half width
// do not matter (ＡＢＣ finds abc, ｶﾞ finds ガ).
#include <QString>

// The text as searches compare it: compatibility-composed (NFKC) and case-folded.
QString foldForSearch(const QString& text);
