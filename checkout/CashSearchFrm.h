#pragma once

#include "searches/SingleSearchFrm.h"

// "收支查询": the cash income and outgo entries of the till, by day or by condition; an entry
// can be deleted for good.
class TCashSearchFrm : public TSingleSearchFrm
{
    Q_OBJECT
public:
    explicit TCashSearchFrm(QWidget *parent = nullptr);

protected:
    QString StatementText(const QString &condition) const override;
    QList<QAction *> ToolbarActions() const override;
    void DeleteRow() override;

private:
    void reopenList();
};

extern TCashSearchFrm *CashSearchFrm;
