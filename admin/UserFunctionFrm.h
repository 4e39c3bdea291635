#pragma once

#include "admin/BaseLinkerTreeFrm.h"

class QComboBox;
class QRadioButton;

// "用户权限设置": which functions of the main window each user may use, in every warehouse
// ("不限仓库") or in one warehouse ("限定仓库："). One layer is shown and edited at a time.
class TUserFunctionFrm : public TBaseLinkerTreeFrm
{
    Q_OBJECT
public:
    explicit TUserFunctionFrm(QWidget *owner = nullptr);

    void AddLink(const QString &chooserKey, const QString &optionKey) override;
    // Writes every pending link row in one transaction.
    void SaveLinks() override;

    RecordsetPtr qryDepartment;
    QRadioButton *rbNone = nullptr;
    QRadioButton *rbLimit = nullptr;
    QComboBox *lcbDepartment = nullptr;

protected:
    void dsChooserDataChange() override;

private:
    void FormCreate();
    void openDepartments();
    QString departmentValue() const;
};
