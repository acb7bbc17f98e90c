#pragma once
// The app list: the apps shown, as icons with their titles (and, for a
// search over the whole library, where each is filed).
#include "ui/common/focusframe.h"

#include <QListView>

class AppFilter;
class AppListModel;

class AppListView : public FocusFramed<QListView> {
    Q_OBJECT
public:
    explicit AppListView(QWidget* parent = nullptr);

    // Every app of the list; the view shows those the filter lets through.
    AppListModel& apps() const { return *apps_; }
    AppFilter& filter() const { return *filter_; }
    // The view's index of the app with this key; invalid when it is not shown.
    QModelIndex indexOfKey(const QString& key) const;
    // How many apps the view shows.
    int shownCount() const;
    // The key of the selected item; empty when none is selected. Focus alone
    // makes an item current, not selected.
    QString selectedKey() const;
    // Selects the item with this key; false when there is none.
    bool selectApp(const QString& key);

signals:
    // A click on an app, or Return or Space on the selected one.
    void appClicked(const QString& key);
    // Another app was selected (arrows, a click, Return or Space on the
    // current one), or none (empty key).
    void selectedAppChanged(const QString& key);
    // The right mouse button let go over the list, at this place on the screen.
    void menuWanted(const QPoint& globalPos);
    // PC files dropped on the list, in the order given.
    void filesDropped(const QStringList& paths);

protected:
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Where the menu opens when asked from the keyboard: at the current app.
    QPoint keyboardMenuPlace() const;

    // The key of the app at this index of the view.
    static QString keyAt(const QModelIndex& index);
    void followPlaces();
    bool placesDrawn_ = false;
    // The app selected when a search hid it, chosen again should it show
    // again before another is chosen.
    QString hiddenKey_;

    AppListModel* apps_;
    AppFilter* filter_;
};
