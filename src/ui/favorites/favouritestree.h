#pragma once
// The favourites tree: "お気に入り" with a node for each favourite, and "未分類"
// for the apps no favourite holds. A node knows what it stands for apart from
// its text, so a favourite may be called anything, "default" included.
#include <QTreeWidget>

struct TreeNode {
    enum Kind { Root, Uncategorised, Favourite };
    Kind kind = Uncategorised;
    QString favourite;  // the favourite's name, for a favourite's node

    static TreeNode root() { return {Root, {}}; }
    static TreeNode uncategorised() { return {Uncategorised, {}}; }
    static TreeNode favouriteNamed(const QString& name) { return {Favourite, name}; }
    bool operator==(const TreeNode&) const = default;
};

class FavouritesTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit FavouritesTree(QWidget* parent = nullptr);

    // Builds the nodes afresh, the favourites in the order given; a name given
    // again (letter case ignored, as in the settings file) is left out.
    void rebuild(const QStringList& favourites);
    // Makes the node the current one; false when there is none such.
    bool selectNode(const TreeNode& node);
    // What the node stands for; the current node's when none is given.
    static TreeNode nodeOf(const QTreeWidgetItem* item);
    TreeNode currentNode() const { return nodeOf(currentItem()); }
    // A mouse button let go over the tree: the left one chooses the selected node.
    void mouseButtonReleased(Qt::MouseButton button);

signals:
    void nodeChosen(const TreeNode& node);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QIcon folderIcon_;
};
