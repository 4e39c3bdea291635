/*
 * Assigns main-window functions to users through UserFunction rows, layered by Department_ID. A
 * null value holds in every warehouse; a department key limits the right to that warehouse.
 * FormCreate names the key fields the base class uses, fills the department combo and binds the
 * user and function tables. Each change of user, radio button or department reruns
 * dsChooserDataChange, which filters the link rows to that user and layer and refreshes the
 * checks. AddLink stamps new links with the shown department, and SaveLinks writes everything in
 * one transaction.
 */
#include "admin/UserFunctionFrm.h"

#include "frame/CommonDm.h"
#include "frame/DataManage.h"
#include "frame/PosApplication.h"
#include "platform/GridView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QRadioButton>

TUserFunctionFrm::TUserFunctionFrm(QWidget *owner) : TBaseLinkerTreeFrm(owner, QStringLiteral("用户权限设置"))
{
    rbNone = new QRadioButton(QStringLiteral("不限仓库"), this);
    rbLimit = new QRadioButton(QStringLiteral("限定仓库："), this);
    rbNone->setChecked(true);
    lcbDepartment = new QComboBox(this);
    lcbDepartment->setMinimumWidth(140);
    toolBar->addSpacing(16);
    toolBar->addWidget(rbNone);
    toolBar->addWidget(rbLimit);
    toolBar->addWidget(lcbDepartment);
    toolBar->addStretch();

    runGuarded([this] { FormCreate(); });

    // Connected after the load; if it failed, qryLinker is null and the handler returns at once.
    connect(rbNone, &QRadioButton::clicked, this, [this] { dsChooserDataChange(); });
    connect(rbLimit, &QRadioButton::clicked, this, [this] { dsChooserDataChange(); });
    connect(lcbDepartment, &QComboBox::currentIndexChanged, this, [this] { dsChooserDataChange(); });
}

void TUserFunctionFrm::FormCreate()
{
    LinkerKeyField = QStringLiteral("UserFunction_ID");
    ChooserKeyField = QStringLiteral("User_ID");
    OptionKeyField = QStringLiteral("Function_ID");
    CheckField = QStringLiteral("Is_Check");
    openDepartments();
    SetLinkerTable(QStringLiteral("UserFunction"));
    SetChooserTable(QStringLiteral("UserList"), QStringLiteral("Record_Number"));
    grdChooser->setColumns({QStringLiteral("User_Name")});
    grdChooser->setCaption(QStringLiteral("User_Name"), QStringLiteral("用户"));
    grdChooser->setReadOnly(true);
    SetOptionTable(QStringLiteral("FunctionTree"), QStringLiteral("Number"));
    attachChooser();
    dsChooserDataChange();
}

void TUserFunctionFrm::openDepartments()
{
    qryDepartment = DataManage->OpenQuery(QStringLiteral("select * from Department where Is_Deleted=false"));
    // Blocks the currentIndexChanged that the first addItem would emit while the combo is being
    // filled.
    const QSignalBlocker blocker(lcbDepartment);
    for (qryDepartment->first(); !qryDepartment->eof(); qryDepartment->next())
        lcbDepartment->addItem(qryDepartment->text(QStringLiteral("Department_Name")),
                               qryDepartment->text(QStringLiteral("Department_ID")));
    // With no departments the index is -1, so departmentValue returns an empty string.
    lcbDepartment->setCurrentIndex(lcbDepartment->count() > 0 ? 0 : -1);
}

QString TUserFunctionFrm::departmentValue() const
{
    return lcbDepartment->currentData().toString();
}

void TUserFunctionFrm::dsChooserDataChange()
{
    if (!qryLinker || currentChooserKey().isEmpty())
        return;
    // Column indexes are resolved once, outside the predicate that runs for every row.
    const int user = qryLinker->requireField(ChooserKeyField);
    const int department = qryLinker->requireField(QStringLiteral("Department_ID"));
    const QString chooser = currentChooserKey();
    const bool limited = rbLimit->isChecked();
    const QString layer = departmentValue();
    filterLinks([=](const Recordset &rs, int row) {
        if (rs.rawValue(row, user).toString() != chooser)
            return false;
        const QVariant value = rs.rawValue(row, department);
        // Example: with "限定仓库：" and department D, only rows whose Department_ID is D are kept.
        // With "不限仓库", only rows with a null Department_ID are kept, so neither layer ever shows
        // the other's rows.
        return limited ? value.isValid() && value.toString() == layer : !value.isValid();
    });
    RefreshChecks();
}

void TUserFunctionFrm::AddLink(const QString &chooserKey, const QString &optionKey)
{
    TBaseLinkerTreeFrm::AddLink(chooserKey, optionKey);
    // In the unlimited layer nothing is added to the row the base call made.
    if (!rbLimit->isChecked())
        return;
    // The new row belongs to the layer shown, so it stays in the filter.
    qryLinker->edit();
    qryLinker->setValue(QStringLiteral("Department_ID"), departmentValue());
    qryLinker->post();
}

void TUserFunctionFrm::SaveLinks()
{
    // One transaction: a rejected row leaves none of the rights half written.
    CommonDm->ADOCnt.runInTransaction([this] { DataManage->SaveDataSet(LinkerTable, *qryLinker); });
}
