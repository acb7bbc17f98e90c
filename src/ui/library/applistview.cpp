#include "ui/library/applistview.h"

#include "library/applistmodel.h"
#include "ui/library/appfilter.h"

#include "ui/common/droppedfiles.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QDropEvent>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

const QSize kGrid(84, 62);

// An app the device holds: a small green disc with a tick at the icon's lower
// right corner.
void paintOnDeviceMark(QPainter* painter, const QStyleOptionViewItem& option)
{
    const int size = 12;
    const QRect cell = option.rect;
    const QRect disc(cell.center().x() + 16 - size + 2, cell.top() + 32 - size + 4, size, size);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Qt::white, 1.5));
    painter->setBrush(QColor(0x1e, 0x8e, 0x3e));
    painter->drawEllipse(disc);
    QPen tick(Qt::white, 2);
    tick.setCapStyle(Qt::RoundCap);
    painter->setPen(tick);
    const QPointF c = QRectF(disc).center();
    painter->drawPolyline(QPolygonF({c + QPointF(-3, 0), c + QPointF(-1, 2.5), c + QPointF(3, -2.5)}));
    painter->restore();
}

// Every item is as wide as its grid cell and as tall as an icon over two
// lines of title, the most a title of 24 bytes takes there: the view need
// not lay out each title's text to learn its size, which for thousands of
// apps was most of the start-up. While places are shown, a line below says
// where the app is filed.
class GridCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize size = titleCell(option, index);
        return index.data(AppListModel::PlaceRole).isValid() ? size + QSize(0, option.fontMetrics.lineSpacing()) : size;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant place = index.data(AppListModel::PlaceRole);
        if (!place.isValid()) {
            paintTitleCell(painter, option, index);
            return;
        }
        // The title's cell as ever, the place on the line below it.
        QStyleOptionViewItem title = option;
        title.rect.setHeight(option.rect.height() - option.fontMetrics.lineSpacing());
        paintTitleCell(painter, title, index);
        const QRect line(option.rect.left() + 2, title.rect.bottom() + 1, option.rect.width() - 4,
                         option.fontMetrics.lineSpacing());
        painter->save();
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        painter->drawText(line, Qt::AlignHCenter | Qt::AlignTop,
                          option.fontMetrics.elidedText(place.toString(), Qt::ElideRight, line.width()));
        painter->restore();
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;  // a one-line title right under its icon
    }

private:
    void paintTitleCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.data(AppListModel::MarkedRole).toBool())
            paintOnDeviceMark(painter, option);
    }

    QSize titleCell(const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        if (!size_.isValid()) {
            // One line of title as the style measures it, then a second line.
            QStyleOptionViewItem probe = option;
            initStyleOption(&probe, index);
            probe.text = QStringLiteral("Wg");
            const QStyle* style = probe.widget ? probe.widget->style() : QApplication::style();
            size_ = style->sizeFromContents(QStyle::CT_ItemViewItem, &probe, QSize(), probe.widget);
            size_ = QSize(kGrid.width() - 2, size_.height() + probe.fontMetrics.lineSpacing());
        }
        return size_;
    }

    mutable QSize size_;
};

}  // namespace

AppListView::AppListView(QWidget* parent)
    : FocusFramed<QListView>(parent), apps_(new AppListModel(this)), filter_(new AppFilter(this))
{
    filter_->setSourceModel(apps_);
    setModel(filter_);
    setItemDelegate(new GridCellDelegate(this));
    setUniformItemSizes(true);
    setViewMode(QListView::IconMode);
    setIconSize(QSize(32, 32));
    setGridSize(kGrid);
    setTextElideMode(Qt::ElideRight);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setWordWrap(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) { emit appClicked(keyAt(index)); });
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QString key = selectedKey();
        if (!key.isEmpty())
            hiddenKey_.clear();
        emit selectedAppChanged(key);
    });
    // Another list: the app hidden before is not in it.
    connect(apps_, &QAbstractItemModel::modelReset, this, [this] { hiddenKey_.clear(); });
    // Cells grow by the place's line while places are shown.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(apps_, signal, this, &AppListView::followPlaces);
    connect(apps_, &QAbstractItemModel::modelReset, this, &AppListView::followPlaces);
    connect(apps_, &QAbstractItemModel::dataChanged, this, &AppListView::followPlaces);
}

void AppListView::followPlaces()
{
    if (apps_->placesShown() == placesDrawn_)
        return;
    placesDrawn_ = apps_->placesShown();
    setGridSize(placesDrawn_ ? kGrid + QSize(0, fontMetrics().lineSpacing()) : kGrid);
}

QString AppListView::keyAt(const QModelIndex& index) { return index.data(AppListModel::KeyRole).toString(); }

QString AppListView::selectedKey() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : keyAt(selected.first());
}

QModelIndex AppListView::indexOfKey(const QString& key) const
{
    const int row = apps_->rowOfKey(key);
    return row < 0 ? QModelIndex() : filter_->mapFromSource(apps_->index(row));
}

int AppListView::shownCount() const { return filter_->rowCount(); }

bool AppListView::selectApp(const QString& key)
{
    const QModelIndex index = indexOfKey(key);
    if (!index.isValid())
        return false;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    return true;
}

void AppListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // The view would choose the next app in place of a hidden one, one the
    // user never picked: nothing is chosen instead, and focus starts afresh.
    const auto within = [&](const QModelIndex& index) {
        return index.isValid() && index.parent() == parent && index.row() >= start && index.row() <= end;
    };
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (!selected.isEmpty() && within(selected.first())) {
        const QString hidden = keyAt(selected.first());
        selectionModel()->clearSelection();
        hiddenKey_ = hidden;
    }
    if (within(currentIndex()))
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

void AppListView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QListView::rowsInserted(parent, start, end);
    if (hiddenKey_.isEmpty() || !selectedKey().isEmpty())
        return;
    const QModelIndex back = indexOfKey(hiddenKey_);
    if (back.isValid() && back.row() >= start && back.row() <= end)
        selectionModel()->setCurrentIndex(back, QItemSelectionModel::ClearAndSelect);
}

void AppListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        emit menuWanted(event->globalPosition().toPoint());
    QListView::mouseReleaseEvent(event);
}

void AppListView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        // Selects the app focus rests on; on the selected one, as a click does.
        const QModelIndex current = currentIndex();
        if (current.isValid()) {
            event->accept();
            if (selectionModel()->isSelected(current))
                emit appClicked(keyAt(current));
            else
                selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
            return;
        }
    } else if (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        event->accept();
        emit menuWanted(keyboardMenuPlace());
        return;
    }
    QListView::keyPressEvent(event);
}

void AppListView::contextMenuEvent(QContextMenuEvent* event)
{
    // The mouse's menu comes with the button's release; this is the menu key's.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        event->accept();
        emit menuWanted(keyboardMenuPlace());
        return;
    }
    QListView::contextMenuEvent(event);
}

QPoint AppListView::keyboardMenuPlace() const
{
    const QRect item = visualRect(currentIndex());
    const QPoint inside = item.isValid() ? item.center() : QPoint(8, 8);
    return viewport()->mapToGlobal(inside);
}

void AppListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (droppedFiles(event->mimeData()).isEmpty())
        return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void AppListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (droppedFiles(event->mimeData()).isEmpty())
        return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void AppListView::dropEvent(QDropEvent* event)
{
    const QStringList paths = droppedFiles(event->mimeData());
    if (paths.isEmpty())
        return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit filesDropped(paths);
}
