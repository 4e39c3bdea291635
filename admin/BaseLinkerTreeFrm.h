#pragma once

#include "platform/Recordset.h"

#include <QDialog>
#include <QHash>

class GridView;
class QAction;
class QHBoxLayout;
class QTreeWidget;
class QTreeWidgetItem;

// A link editor: choosers on the left, a tree of options with check boxes on the right, and
// one link row per ticked (chooser, option) pair. Ticking an option ticks its ancestors and
// descendants; unticking it unticks its descendants. The tables are known only by name.
class TBaseLinkerTreeFrm : public QDialog
{
    Q_OBJECT
public:
    QString ChooserTable;
    QString OptionTable;
    QString LinkerTable;
    QString LinkerKeyField;
    QString ChooserKeyField;
    QString OptionKeyField;
    QString CheckField;

    RecordsetPtr qryChooser;
    RecordsetPtr qryOption;
    RecordsetPtr qryLinker;
    GridView *grdChooser = nullptr;
    QTreeWidget *dtlOption = nullptr;
    QAction *atSave = nullptr;
    QAction *atExpand = nullptr;
    QAction *atCollapse = nullptr;

    // Appends and posts a link row of the chooser and the option.
    virtual void AddLink(const QString &chooserKey, const QString &optionKey);
    // Writes the pending link rows.
    virtual void SaveLinks() = 0;

    void SetChooserTable(const QString &table, const QString &orderField);
    void SetOptionTable(const QString &table, const QString &orderField);
    void SetLinkerTable(const QString &table);

    void RefreshChecks();
    void CheckAncestors(const QString &key);
    void CheckDescendants(const QString &key);
    void UncheckDescendants(const QString &key);
    // The walk after a check box changed; runs once the tree has finished its own edit.
    void WMCheckChanged();

    void atSaveExecute();
    // The tree item of an option key; null when there is none.
    QTreeWidgetItem *itemOf(const QString &key) const;

protected:
    TBaseLinkerTreeFrm(QWidget *owner, const QString &caption);

    // Shows the links of the current chooser row; subclasses narrow the filter further.
    virtual void dsChooserDataChange();
    // Keeps only the link rows for which `keep` holds, or all of them for a null one.
    void filterLinks(std::function<bool(const Recordset &, int)> keep);
    // Follows the chooser's current row with dsChooserDataChange from now on.
    void attachChooser();
    // The current chooser row's key; empty when there are no choosers.
    QString currentChooserKey() const;
    QHBoxLayout *toolBar = nullptr;

private:
    void buildTree();
    bool locateLink(const QString &optionKey);
    bool locateChooser(const QString &key);
    void itemChanged(QTreeWidgetItem *item, int column);
    template <class Step>
    void forEachChild(const QString &key, Step step);

    QHash<QString, QTreeWidgetItem *> m_items;   // by upper-cased key
    QString m_changedKey;           // the last tick: its option, its chooser and its state
    QString m_changedChooser;
    bool m_changedOn = false;
    bool m_refreshing = false;
};
