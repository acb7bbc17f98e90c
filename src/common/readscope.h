#pragma once
#include <QtGlobal>

// While a scope is open, a file already read in it is taken as unchanged: one
// procedure reading many values of one file sees one state of it, and pays
// for checking it once. Scopes nest; the outermost one ends the snapshot.
class ReadScope {
public:
    ReadScope() { ++depth_; }
    ~ReadScope()
    {
        if (--depth_ == 0)
            ++generation_;
    }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

    static bool active() { return depth_ > 0; }
    // Identifies the open snapshot; meaningful only while active().
    static quint64 generation() { return generation_; }

private:
    static inline int depth_ = 0;
    static inline quint64 generation_ = 1;
};
