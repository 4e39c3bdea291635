#pragma once

#include "documents/DocumentFrm.h"

class QStyledItemDelegate;

// "批发出货": wholesale deliveries to customers out of the login warehouse, priced by the
// document's wholesale level.
class TSaleOutFrm : public TDocumentFrm
{
    Q_OBJECT
public:
    explicit TSaleOutFrm(QWidget *parent = nullptr);
    ~TSaleOutFrm() override;


    NumberBox *dceDiscount = nullptr;
    QComboBox *dcmbWholesale_Type = nullptr;
    QCheckBox *dcbCash = nullptr;

protected:
    void buildHeader(QGridLayout *header) override;
    void setupGrid() override;
    void LoadLookups() override;
    void HeaderDefaults(Recordset &master) override;
    void CheckHeader(Recordset &master) override;

    void MaterialLookUpValue(Recordset &detail, int materialRow) override;
    void dcmbWholesale_TypePropertiesEditValueChanged();

private:
    int levelPosition() const;              // -1 when the header's level is none of the list
    QString materialName(int line) const;   // from the material list, by the line's material

    QStyledItemDelegate *m_nameColumn = nullptr;
};

extern TSaleOutFrm *SaleOutFrm;
