#pragma once
// The favourites tree: "お気に入り" with a node for each favourite, and "未分類"
// for the apps no favourite holds. Each node carries its key: a favourite's
// name, or one of the two fixed keys.
#include <QTreeWidget>

inline const QString kUncategorisedKey = QStringLiteral("default");
inline const QString kFavouritesRootKey = QStringLiteral("favorite");

class FavouritesTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit FavouritesTree(QWidget* parent = nullptr);

    // Builds the nodes afresh, the favourites in the order given; a name given
    // again (letter case ignored, as in the settings file) is left out.
    void rebuild(const QStringList& favourites);
    // Makes the node with this key the current one; false when there is none.
    bool selectNode(const QString& key);
    // A mouse button let go over the tree: the left one chooses the selected node.
    void mouseButtonReleased(Qt::MouseButton button);

signals:
    void nodeChosen(const QString& key);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QIcon folderIcon_;
};
