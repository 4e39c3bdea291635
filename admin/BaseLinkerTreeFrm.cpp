/*
 * Edits which options each chooser has: a grid of chooser rows sits beside a checkable tree of
 * option rows, and a third recordset holds one link row per ticked pair. The Set*Table calls open
 * the three recordsets by name, and SetOptionTable also builds the tree; attachChooser then makes
 * each chooser move filter the link rows to that chooser and re-tick the tree through
 * RefreshChecks. A tick is recorded in itemChanged and walked later in WMCheckChanged, which adds
 * or deletes link rows for the option and its relatives and then re-ticks the tree from the links.
 * atSaveExecute hands the pending link rows to the subclass's SaveLinks.
 */
#include "admin/BaseLinkerTreeFrm.h"

#include "frame/DataManage.h"
#include "frame/Dialogs.h"
#include "frame/Public.h"
#include "platform/GridView.h"
#include "platform/GuidText.h"
#include "platform/WindowAction.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString ParentField = QStringLiteral("Parent_ID");
// Each tree item carries its option key on column 0 under this role; itemChanged reads it back to
// know which option was ticked.
constexpr int KeyRole = Qt::UserRole;

// Keys are compared case-insensitively by upper-casing, so "ab" and "AB" name the same option in
// m_items, in parent lookups and in chooser comparisons.
QString keyText(const QString &key) { return key.toUpper(); }

} // namespace

TBaseLinkerTreeFrm::TBaseLinkerTreeFrm(QWidget *owner, const QString &caption) : QDialog(owner)
{
    setWindowTitle(caption);
    atSave = MakeWindowAction(this, QStringLiteral("保存(S)"), QStringLiteral("Ctrl+S"), [this] { atSaveExecute(); });
    atExpand = MakeWindowAction(this, QString(), QString(), [this] { dtlOption->expandAll(); });
    atExpand->setShortcuts({QKeySequence(QStringLiteral("Ctrl++")), QKeySequence(QStringLiteral("Ctrl+="))});
    atCollapse = MakeWindowAction(this, QString(), QStringLiteral("Ctrl+-"), [this] { dtlOption->collapseAll(); });

    auto *btnSave = new QPushButton(atSave->text(), this);
    // Not auto-default, so Enter elsewhere in the dialog does not press Save.
    btnSave->setAutoDefault(false);
    connect(btnSave, &QPushButton::clicked, atSave, &QAction::trigger);
    toolBar = new QHBoxLayout;
    toolBar->addWidget(btnSave);

    grdChooser = new GridView(this);
    dtlOption = new QTreeWidget(this);
    dtlOption->setColumnCount(3);
    dtlOption->setHeaderLabels({QStringLiteral("允许"), QStringLiteral("功能名称"), QStringLiteral("备注")});
    dtlOption->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dtlOption->header()->resizeSection(1, 220);
    // itemChanged fires for check states set by code as well as by the user; buildTree blocks the
    // signal and RefreshChecks raises m_refreshing so only user ticks start a walk.
    connect(dtlOption, &QTreeWidget::itemChanged, this, &TBaseLinkerTreeFrm::itemChanged);

    auto *panes = new QHBoxLayout;
    panes->addWidget(grdChooser, 1);
    panes->addWidget(dtlOption, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(toolBar);
    layout->addLayout(panes, 1);
    resize(760, 520);
}

// Must run before attachChooser, which connects to the qryChooser of that moment. The chooser
// table needs a User_Name column; rows named 管理员 are left out.
void TBaseLinkerTreeFrm::SetChooserTable(const QString &table, const QString &orderField)
{
    ChooserTable = table;
    qryChooser = DataManage->OpenQuery(QStringLiteral("select * from ") + table
                                       + QStringLiteral(" Where User_Name<>'管理员' order by ") + orderField);
    grdChooser->setRecordset(qryChooser);
}

// OptionKeyField must be set first, since buildTree reads each row's key; the table also needs
// Function_Name, Hint and Parent_ID columns.
void TBaseLinkerTreeFrm::SetOptionTable(const QString &table, const QString &orderField)
{
    OptionTable = table;
    qryOption = DataManage->OpenQuery(QStringLiteral("select * from ") + table + QStringLiteral(" order by ") + orderField);
    buildTree();
    dtlOption->expandAll();
}

void TBaseLinkerTreeFrm::SetLinkerTable(const QString &table)
{
    LinkerTable = table;
    // Opened unfiltered; dsChooserDataChange narrows it to the current chooser.
    qryLinker = DataManage->OpenQuery(QStringLiteral("select * from ") + table);
}

void TBaseLinkerTreeFrm::buildTree()
{
    // Keeps the Unchecked states set on the new items from reaching itemChanged and queueing
    // walks.
    const QSignalBlocker blocker(dtlOption);
    dtlOption->clear();
    m_items.clear();
    // Items are made in a first pass and hung in a second, so a parent read after its child is
    // still found: child at row 0 naming P, P at row 3, and the second pass puts the child under
    // P.
    QList<std::pair<QTreeWidgetItem *, QString>> parents;
    for (int row = 0; row < qryOption->recordCount(); ++row) {
        qryOption->moveTo(row);
        auto *item = new QTreeWidgetItem({QString(), qryOption->text(QStringLiteral("Function_Name")),
                                          qryOption->text(QStringLiteral("Hint"))});
        const QString key = qryOption->text(OptionKeyField);
        item->setData(0, KeyRole, key);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        // With a duplicated key the later row's item replaces the earlier one here, and itemOf
        // finds only the later.
        m_items.insert(keyText(key), item);
        parents.append({item, qryOption->text(ParentField)});
    }
    // Rows hang under their parent in reading order; a row without a shown parent is at the top.
    for (const auto &[item, parent] : parents) {
        // An empty or unknown parent puts the row at the top; the item check keeps a row naming
        // itself as parent from becoming its own child.
        if (QTreeWidgetItem *above = m_items.value(keyText(parent)); above && above != item)
            above->addChild(item);
        else
            dtlOption->addTopLevelItem(item);
    }
    // The loop leaves the cursor on the last row; the recordset goes back to its first.
    qryOption->first();
}

QTreeWidgetItem *TBaseLinkerTreeFrm::itemOf(const QString &key) const
{
    return m_items.value(keyText(key));
}

QString TBaseLinkerTreeFrm::currentChooserKey() const
{
    if (!qryChooser || qryChooser->isEmpty() || qryChooser->recNo() < 0)
        return {};
    return qryChooser->text(ChooserKeyField);
}

void TBaseLinkerTreeFrm::attachChooser()
{
    if (qryChooser)
        connect(qryChooser.get(), &Recordset::currentChanged, this, [this] { dsChooserDataChange(); });
}

void TBaseLinkerTreeFrm::dsChooserDataChange()
{
    if (!qryLinker || currentChooserKey().isEmpty())
        return;
    // The column is resolved once; the filter then compares exact text, unlike the upper-cased key
    // comparisons elsewhere, so chooser "U1" keeps only link rows reading "U1".
    const int column = qryLinker->requireField(ChooserKeyField);
    const QString chooser = currentChooserKey();
    filterLinks([column, chooser](const Recordset &rs, int row) { return rs.rawValue(row, column).toString() == chooser; });
    RefreshChecks();
}

void TBaseLinkerTreeFrm::filterLinks(std::function<bool(const Recordset &, int)> keep)
{
    qryLinker->setRowFilter(std::move(keep));
}

bool TBaseLinkerTreeFrm::locateLink(const QString &optionKey)
{
    // Besides the answer, the recordset is left on the found row, which UncheckDescendants relies
    // on before deleteRow.
    return PublicObj->LocateText(*qryLinker, OptionKeyField, optionKey);
}

void TBaseLinkerTreeFrm::RefreshChecks()
{
    if (!qryOption || !qryLinker)
        return;
    // The walk moves qryOption; the bookmark puts the caller back where it was.
    const Recordset::Bookmark current = qryOption->bookmark();
    m_refreshing = true;
    for (qryOption->first(); !qryOption->eof(); qryOption->next()) {
        const QString key = qryOption->text(OptionKeyField);
        const bool linked = locateLink(key);
        qryOption->edit();
        // The check field of each option row is kept in step with the tree as well.
        qryOption->setValue(CheckField, linked);
        qryOption->post();
        if (QTreeWidgetItem *item = itemOf(key))
            item->setCheckState(0, linked ? Qt::Checked : Qt::Unchecked);
    }
    m_refreshing = false;
    qryOption->gotoBookmark(current);
}

void TBaseLinkerTreeFrm::itemChanged(QTreeWidgetItem *item, int column)
{
    if (m_refreshing || column != 0 || !qryOption)
        return;
    // The walk is deferred, so the option, the chooser and the state are kept now; the chooser may
    // have moved before the walk runs.
    m_changedKey = item->data(0, KeyRole).toString();
    m_changedChooser = currentChooserKey();
    m_changedOn = item->checkState(0) == Qt::Checked;
    if (PublicObj->LocateText(*qryOption, OptionKeyField, m_changedKey)) {
        qryOption->edit();
        qryOption->setValue(CheckField, item->checkState(0) == Qt::Checked);
        qryOption->post();
    }
    // Queued so the walk runs after the tree has finished its own edit.
    QMetaObject::invokeMethod(this, [this] { WMCheckChanged(); }, Qt::QueuedConnection);
}

// The tick belongs to the chooser shown when it was made. A click on another chooser that was
// handled before this message moves back to the tick's chooser for the walk, then forward again.
void TBaseLinkerTreeFrm::WMCheckChanged()
{
    const QString shown = currentChooserKey();
    const bool moved = keyText(shown) != keyText(m_changedChooser);
    // When the tick's chooser can no longer be found, no link changes; the refresh resets the
    // ticks to the shown chooser's links.
    if (moved && !locateChooser(m_changedChooser)) {
        RefreshChecks();
        return;
    }
    // Without a chooser there is nobody to link; the refresh below takes the tick back.
    if (!currentChooserKey().isEmpty() && qryOption && !qryOption->isEmpty()
        && PublicObj->LocateText(*qryOption, OptionKeyField, m_changedKey)) {
        // The walks below move qryOption with LocateText and moveTo; this bookmark restores the
        // option row found here.
        const Recordset::Bookmark current = qryOption->bookmark();
        const QString key = qryOption->text(OptionKeyField);
        // Ticking links the option, its ancestors and its descendants; unticking removes links
        // only below, so ancestors stay ticked.
        if (m_changedOn) {
            CheckAncestors(key);
            CheckDescendants(key);
        } else {
            UncheckDescendants(key);
        }
        qryOption->gotoBookmark(current);
    }
    if (moved)
        locateChooser(shown);
    // Whatever the walk did, the ticks are redrawn from the link rows of the shown chooser.
    RefreshChecks();
}

bool TBaseLinkerTreeFrm::locateChooser(const QString &key)
{
    return qryChooser && PublicObj->LocateText(*qryChooser, ChooserKeyField, key);
}

void TBaseLinkerTreeFrm::CheckAncestors(const QString &key)
{
    // Ticking C under B under A recurses C, B, A and links A first, then B, then C, each only when
    // it has no link yet.
    if (key.isEmpty())
        return;
    // A key with no option row ends the climb, but the key itself is still linked below.
    if (PublicObj->LocateText(*qryOption, OptionKeyField, key))
        CheckAncestors(qryOption->text(ParentField));
    if (!locateLink(key))
        AddLink(currentChooserKey(), key);
}

template <class Step>
void TBaseLinkerTreeFrm::forEachChild(const QString &key, Step step)
{
    // Walks by index and re-seeks each row, so a recursive step that moves qryOption does not lose
    // the loop's place; each level scans every option row.
    for (int row = 0; row < qryOption->recordCount(); ++row) {
        qryOption->moveTo(row);
        if (keyText(qryOption->text(ParentField)) == keyText(key))
            step(qryOption->text(OptionKeyField));
    }
}

void TBaseLinkerTreeFrm::CheckDescendants(const QString &key)
{
    if (key.isEmpty())
        return;
    forEachChild(key, [this](const QString &child) { CheckDescendants(child); });
    // Children are linked before their parent; a link CheckAncestors already added is found here
    // and not added twice.
    if (!locateLink(key))
        AddLink(currentChooserKey(), key);
}

void TBaseLinkerTreeFrm::UncheckDescendants(const QString &key)
{
    if (key.isEmpty())
        return;
    forEachChild(key, [this](const QString &child) { UncheckDescendants(child); });
    // Children lose their links first; deleteRow removes the row locateLink left current.
    if (locateLink(key))
        qryLinker->deleteRow();
}

void TBaseLinkerTreeFrm::AddLink(const QString &chooserKey, const QString &optionKey)
{
    qryLinker->append();
    // Each link row gets a fresh GUID text as its own key.
    qryLinker->setValue(LinkerKeyField, NewGuidText());
    qryLinker->setValue(ChooserKeyField, chooserKey);
    qryLinker->setValue(OptionKeyField, optionKey);
    qryLinker->post();
}

void TBaseLinkerTreeFrm::atSaveExecute()
{
    // Nothing to save when no link table was opened.
    if (!qryLinker)
        return;
    // Every user and layer touched since the last save is written together, shown or not.
    SaveLinks();
    Dialogs::info(QStringLiteral("数据保存成功！"), this, QStringLiteral("提示"));
}
