#pragma once

#include "frame/SaveStep.h"
#include "platform/Query.h"
#include "platform/Recordset.h"

#include <QDateTime>
#include <QDialog>
#include <QHash>

#include <functional>

class GridView;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;

// "Velmar超市前台收银": the checkout. One sale is a sale-delivery document of the retail
// customer, numbered "XF" in the login warehouse and paid in cash. The window is run by keys
// alone: function keys choose what to do, one box of the input band takes what is typed, and
// Enter always leads back to the barcode box for the next scan.
class TSalePOSFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TSalePOSFrm(QWidget *owner = nullptr);
    ~TSalePOSFrm() override;

    // Operations of the sale
    void atNewNoteExecute();
    void edtBarcodeEnter();
    void edtMemberEnter();
    void atSaveExecute();
    void atHangExecute();
    void atFetchNoteExecute();
    void atPrintExecute();
    void atDeleteExecute();
    void atLockScreenExecute();
    void atOpenBoxExecute();
    void LoadLookups();
    // The sale's number with the server's clock.
    std::pair<QString, QDateTime> CreateOperateNo();
    void CheckNotPosted();
    void OpenDocument(const QString &operateMstId);
    void DisableEditing();
    void EnableEditing();
    double GetDueAmount();
    // Enter in a value box: the value is in its record; back to the barcode box.
    void WMBackToBarcode();

    // The tender step of the checkout: true with the amount tendered and the change when the
    // cashier confirmed. The tender dialog unless replaced (the benchmark times the store
    // and post without a person at the dialog).
    using TenderStep = std::function<bool(double due, double &tendered, double &change)>;
    void setTenderStep(TenderStep step) { m_tenderStep = std::move(step); }

    // Showing a box of the input band (F2 to F8)
    void atShowBarcodeExecute();
    void atShowQtyExecute();
    void atShowPriceExecute();
    void atShowRebateExecute();
    void atShowDiscountExecute();
    void atShowOperatorExecute();
    void atShowMemberExecute();

    bool hasSale() const { return qryMaster && !qryMaster->isEmpty(); }
    bool hasLines() const { return qryDetail && !qryDetail->isEmpty(); }
    // The box of the input band that is shown.
    QWidget *shownBox() const { return m_shownBox; }

    QString FOperateType;
    int FStoreDir = 0;
    RecordsetPtr qryMaster;
    RecordsetPtr qryDetail;
    RecordsetPtr qryUnit;
    Query qryMaterial;

    QAction *atNewNote = nullptr;
    QAction *atShowBarcode = nullptr;
    QAction *atShowQty = nullptr;
    QAction *atShowPrice = nullptr;
    QAction *atShowRebate = nullptr;
    QAction *atShowDiscount = nullptr;
    QAction *atShowOperator = nullptr;
    QAction *atShowMember = nullptr;
    QAction *atPrint = nullptr;
    QAction *atLockScreen = nullptr;
    QAction *atOpenBox = nullptr;
    QAction *atSave = nullptr;
    QAction *atDelete = nullptr;
    QAction *atHang = nullptr;
    QAction *atFetchNote = nullptr;
    QAction *atClose = nullptr;

    QLabel *lblUserName = nullptr;
    QLabel *lblDate = nullptr;
    QLabel *lblOperator = nullptr;
    QLabel *lblDepartment = nullptr;
    GridView *cgdSingle = nullptr;
    QLabel *InputCaption = nullptr;
    QLineEdit *edtBarcode = nullptr;
    QLineEdit *dceQty = nullptr;
    QLineEdit *dcePrice = nullptr;
    QLineEdit *dceRebate = nullptr;
    QLineEdit *dceDiscount = nullptr;
    QComboBox *dcmbOperator = nullptr;
    QLineEdit *edtMember = nullptr;
    QLabel *lblOperateNo = nullptr;
    QLabel *lblDiscount = nullptr;
    QLabel *lblCardNo = nullptr;
    QLabel *lblAmount = nullptr;
    QLabel *lblGathering = nullptr;
    QLabel *lblReturn = nullptr;
    QFrame *pnlHead = nullptr;
    QFrame *pnlKey = nullptr;
    QFrame *pnlState = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct InputBox
    {
        QWidget *box;
        QString caption;
        QString field;          // the column it edits; empty for the barcode and member boxes
        bool header = false;    // a column of the sale rather than of the line
    };

    void FormCreate();
    QWidget *buildPictureBand();
    QFrame *buildHeadBand();
    QFrame *buildKeyBand();
    QWidget *buildInputBand();
    QFrame *buildStateBand();
    void buildActions();
    void setupGrid();
    QLineEdit *numberBox(int decimals, double minimum, double maximum);

    void HeaderCreation(Recordset &master);
    void LineDefaults(Recordset &detail);
    static void AmountRecalculation(Recordset &detail);
    void StartSale();
    void AddMaterialLine(const Recordset &material);
    void RepriceForMember();
    bool TenderDialog(double due, double &tendered, double &change);
    void SaveChecks(bool hanging);
    static void CheckLine(Recordset &line);
    void StoreSale(bool post);
    void saleStored(bool post, const QString &renumberedFrom);
    void failedStore();
    void PrintTicket(const QString &notice);
    void setEditing(bool on);
    void showBox(QWidget *box);
    const InputBox *inputBox(QWidget *box) const;
    void storeTypedValue();
    static QString refusal(const InputBox &input, const QLineEdit &line);
    void refreshBoxes();
    void refreshBands();
    void moveLine(bool down);
    void setStateLabels(const QString &amount, const QString &gathering, const QString &change);
    bool pendingSale();
    RecordsetPtr openSet(const QString &sql);
    RecordsetPtr newSet(RecordsetPtr &shape, const QString &sql);

    QHash<int, QAction *> m_keys;
    std::vector<InputBox> m_boxes;
    QWidget *m_shownBox = nullptr;
    QHash<QString, QString> m_unitNames;
    RecordsetPtr m_masterShape;     // the columns of a sale and of its lines, read once
    RecordsetPtr m_detailShape;
    bool m_shown = false;
    bool m_gridBuilt = false;
    TenderStep m_tenderStep;
    SaveStep m_saveStep;
};

extern TSalePOSFrm *SalePOSFrm;
