#pragma once

#include "platform/Recordset.h"

#include <QDialog>

class DbTreeList;
class QAction;
class QPushButton;

// "商品类别定义": the material categories as a tree of any depth. Opened modally by the main
// window, and by the materials window as its category picker.
class TTypeTreeFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TTypeTreeFrm(QWidget *owner = nullptr);

    void LoadTypeTree();
    // Picker mode: "确定(Y)" and "取消(N)" shown, "返回(Q)" hidden.
    void SetPickerMode(bool picker);

    // The chosen node: the current row of the category rows.
    QString CurrentTypeTreeId() const;
    QString CurrentTypeName() const;

    void done(int result) override;

    RecordsetPtr qryType;
    DbTreeList *dtlType = nullptr;
    QAction *atRootNode = nullptr;
    QAction *atNode = nullptr;
    QAction *atSubNode = nullptr;
    QAction *atDelete = nullptr;
    QAction *atSave = nullptr;
    QAction *atClose = nullptr;
    QAction *atYes = nullptr;
    QAction *atNo = nullptr;
    QPushButton *btnYes = nullptr;
    QPushButton *btnNo = nullptr;
    QPushButton *btnReturn = nullptr;

    // Action handlers; errors are raised to the caller.
    void atRootNodeExecute();
    void atNodeExecute();
    void atSubNodeExecute();
    void atDeleteExecute();
    void atSaveExecute();
    void atCloseExecute();
    void atYesExecute();
    void atNoExecute();

private:
    void FormCreate();
    void qryTypeAfterInsert(Recordset &rs);
    void setLiveFilter(bool on);
    bool hasRows() const { return qryType && !qryType->isEmpty(); }
    void addNode(const QString &parentId);

    void deleteCurrentNode();
    void checkNames();
    void writeTree();
    bool FormCloseQuery();
};
