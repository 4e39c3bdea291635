/*
 * Builds the modal layout editor: tab panels for bands, page and variables, an object list with
 * its property form, a toolbar of commands and a DesignCanvas that draws the layout to scale.
 * Every edit is written straight into the Report's layout, and the panels read it back through
 * reloadAll, reloadBands, reloadObjects, showBand and showObject, which set m_loading so that the
 * widgets' own change signals are not taken for user edits. The selection is the pair m_band and
 * m_object, -1 meaning none, kept in step with both lists and the canvas by selectBand and
 * selectObject. Unsaved changes are found by comparing the layout's JSON with a snapshot taken
 * after loading and after each save that wrote.
 */
#include "platform/report/ReportDesigner.h"

#include "platform/UiHooks.h"
#include "platform/AppException.h"
#include "platform/NumberBox.h"
#include "platform/TypedInput.h"
#include "platform/WindowAction.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>

#include <functional>
#include <utility>

namespace {

constexpr double CaptionHeight = 5;     // millimetres of the band caption strip in the drawing
const QString DropQuestion = QStringLiteral("已有的数据未保存，是否放弃已有数据的更改？");

// Every box starts at 0 up to `max` with one decimal; callers widen or narrow the range
// afterwards, as object positions and page limits do.
NumberBox *lengthBox(const QString &name, double max = LayoutLimits::Length)
{
    auto *box = new NumberBox(name);
    box->setRange(0, max);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

// A number box in its form, under its name.
template <class Box>
void addNumberRow(QFormLayout *form, Box *box)
{
    form->addRow(box->name(), box);
}

// The number a box shows; `kept` while it shows none, which the save refuses.
template <class Box, class Value>
Value shownOr(Box *box, Value kept)
{
    return box->hasAcceptableInput() ? box->value() : kept;
}

QString bandLabel(const ReportBand &band)
{
    // A data band also names its dataset: a MasterData band on Master reads as its caption, a
    // full-width colon, then Master.
    return band.isData() ? QStringLiteral("%1：%2").arg(bandCaption(band.type), band.dataset)
                         : bandCaption(band.type);
}

QString objectLabel(const ReportObject &object)
{
    const QString caption = objectCaption(object.type);
    // An object with no text shows only its type caption.
    return object.text.isEmpty() ? caption : QStringLiteral("%1 %2").arg(caption, object.text);
}

} // namespace

// The drawing of the layout: the bands one under the other, each below a caption strip, their
// objects painted as they print (texts show their expressions). A click selects an object.
class DesignCanvas : public QWidget
{
public:
    // The canvas holds a reference to the layout, not a copy, so edits in the Report appear on the
    // next refresh; the layout must outlive the canvas.
    DesignCanvas(const ReportLayout &layout, std::function<void(int band, int object)> onClick)
        : m_layout(layout), m_onClick(std::move(onClick))
    {
        setBackgroundRole(QPalette::Dark);
        setAutoFillBackground(true);
    }

    void setSelection(int band, int object)
    {
        m_band = band;
        m_object = object;
        refresh();
    }

    void refresh()
    {
        // Sizes the widget to the whole drawing so the scroll area can scroll it; +1 covers the
        // fraction int() drops. At 96 dpi a 210 mm page is 793.7 pixels, so the widget is 794
        // wide.
        setFixedSize(int(m_layout.page.width * dotsPerMm()) + 1, int(totalHeight() * dotsPerMm()) + 1);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const double d = dotsPerMm();
        p.fillRect(QRectF(0, 0, m_layout.page.width * d, totalHeight() * d), Qt::white);
        // Drawing starts below the top margin, and each band adds its 5 mm caption strip on top of
        // its own height, so the drawing is taller than a printed page.
        double y = m_layout.page.top;
        // One layer serves every band of this paint and is dropped when the paint ends.
        PdfTextLayer text;
        for (int b = 0; b < m_layout.bands.size(); ++b) {
            const ReportBand &band = m_layout.bands.at(b);
            const QRectF caption(0, y * d, m_layout.page.width * d, CaptionHeight * d);
            p.fillRect(caption, b == m_band ? QColor(166, 202, 240) : QColor(225, 225, 225));
            p.setPen(Qt::black);
            p.drawText(caption.adjusted(4, 0, 0, 0), int(Qt::AlignLeft | Qt::AlignVCenter), bandLabel(band));
            y += CaptionHeight;
            // Each band is painted as a one-off PreparedPage whose items are the band's objects
            // placed in millimetres, left margin plus x and band top plus y, with their raw text,
            // so expressions show unevaluated.
            PreparedPage page;
            for (const ReportObject &object : band.objects)
                page.items.append({object, QRectF(m_layout.page.left + object.x, y + object.y, object.width, object.height),
                                   object.text});
            ReportPainter::paintPage(p, page, d, text);
            // The dashed frame is drawn only for a valid object index in the selected band; -1
            // draws none.
            if (b == m_band && m_object >= 0 && m_object < page.items.size()) {
                const QRectF r = page.items.at(m_object).rect;
                p.setPen(QPen(Qt::blue, 1, Qt::DashLine));
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRectF(r.left() * d, r.top() * d, r.width() * d, r.height() * d));
            }
            p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
            // A dotted line marks the bottom of the band's own height.
            p.drawLine(QPointF(0, (y + band.height) * d), QPointF(m_layout.page.width * d, (y + band.height) * d));
            y += band.height;
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Converts the click from pixels to millimetres, the units of the layout.
        const QPointF mm = event->position() / dotsPerMm();
        double y = m_layout.page.top;
        // A click in the top margin or below the last band matches no band and calls nothing.
        for (int b = 0; b < m_layout.bands.size(); ++b) {
            const ReportBand &band = m_layout.bands.at(b);
            const double top = y + CaptionHeight;
            // A band's hit area includes its caption strip, so a click on the caption selects the
            // band with no object.
            if (mm.y() >= y && mm.y() < top + band.height) {
                int hit = -1;
                for (int o = 0; o < band.objects.size(); ++o) {
                    const ReportObject &object = band.objects.at(o);
                    // Each object's rectangle is widened by 0.5 mm on every side so zero-height
                    // lines can be hit; when objects overlap, the last matching one in the list
                    // wins.
                    if (QRectF(m_layout.page.left + object.x, top + object.y, object.width, object.height)
                            .adjusted(-0.5, -0.5, 0.5, 0.5).contains(mm))
                        hit = o;
                }
                m_onClick(b, hit);
                return;
            }
            y = top + band.height;
        }
    }

private:
    // The horizontal logical DPI is used for both axes.
    double dotsPerMm() const { return logicalDpiX() / 25.4; }

    double totalHeight() const
    {
        // Follows paintEvent's stacking: top and bottom margins plus caption and height of each
        // band.
        double height = m_layout.page.top + m_layout.page.bottom;
        for (const ReportBand &band : m_layout.bands)
            height += CaptionHeight + band.height;
        return height;
    }

    const ReportLayout &m_layout;
    std::function<void(int, int)> m_onClick;
    int m_band = -1;
    int m_object = -1;
};

ReportDesigner::ReportDesigner(Report &report, const DesignerSettings &settings, QWidget *parent)
    : QDialog(parent), m_report(report), m_settings(settings)
{
    setWindowTitle(QStringLiteral("报表设计器"));
    resize(1200, 800);

    auto *tabs = new QTabWidget;
    tabs->addTab(buildBandPanel(), QStringLiteral("栏目"));
    tabs->addTab(buildPagePanel(), QStringLiteral("页面设置"));
    tabs->addTab(buildVariablePanel(), QStringLiteral("变量"));

    auto *left = new QWidget;
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(tabs, 1);
    leftLayout->addWidget(buildObjectPanel(), 2);

    // The band is selected first because selectBand resets the object to -1; selectObject then
    // applies the hit.
    m_canvas = new DesignCanvas(m_report.layout(), [this](int b, int o) {
        selectBand(b);
        selectObject(o);
    });
    auto *scroll = new QScrollArea;
    scroll->setWidget(m_canvas);
    scroll->setBackgroundRole(QPalette::Dark);

    auto *splitter = new QSplitter;
    splitter->addWidget(left);
    splitter->addWidget(scroll);
    splitter->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(this);
    auto *toolbar = new QToolBar;
    toolbar->setObjectName(QStringLiteral("toolbar"));
    layout->setMenuBar(toolbar);
    layout->addWidget(splitter);
    buildActions();
    // Enter in a field ends the typing; it must not press a button (the first would add a band).
    for (QPushButton *button : findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // The panels are filled with m_loading set, so no edit handler writes back; markUnchanged
    // after it takes the snapshot changed() compares with.
    reloadAll();
    markUnchanged();
}

void ReportDesigner::done(int result)
{
    // When TypedInput::Store answers false, or the user keeps unsaved changes, the dialog stays
    // open whatever the result code.
    if (!TypedInput::Store(this) || !mayDrop(QStringLiteral("更改后的数据未保存，真的要关闭窗口吗？")))
        return;
    QDialog::done(result);
}

bool ReportDesigner::changed() const
{
    // Compares serialized JSON, so an edit undone by hand counts as no change.
    return m_report.layout().toJson() != m_unchanged;
}

bool ReportDesigner::mayDrop(const QString &question)
{
    // No question is asked when nothing changed.
    return !changed() || UiHooks::ask(question, windowTitle(), this);
}

void ReportDesigner::markUnchanged()
{
    m_unchanged = m_report.layout().toJson();
}

// Reading a box that shows no number refuses it by its name. A box on a tab page not in front
// always shows its number: a spin box hidden puts its value back into its text.
void ReportDesigner::requireNumbers()
{
    for (NumberBox *box : {m_pageWidth, m_pageHeight, m_left, m_top, m_right, m_bottom, m_bandHeight, m_x, m_y,
                           m_width, m_height, m_size})
        box->value();
    m_decimals->value();
    m_lineWidth->value();
}

void ReportDesigner::buildActions()
{
    auto *toolbar = findChild<QToolBar *>(QStringLiteral("toolbar"));
    // A variable still being typed in its cell is stored before the command runs.
    auto add = [&](const QString &name, const QString &caption, const QKeySequence &keys, auto handler) {
        // Each action is a window shortcut of the dialog; the empty key sequence leaves Close
        // without a shortcut.
        QAction *action = MakeWindowAction(this, caption, keys.toString(), handler, Qt::WindowShortcut);
        action->setObjectName(name);
        toolbar->addAction(action);
    };
    // New and Open are added only when the restrictions allow them; Save, Save As, Preview and
    // Close are always added.
    if (!m_settings.restrictions.testFlag(DesignerRestriction::DontCreateReport))
        add(QStringLiteral("actNew"), QStringLiteral("新建"), QKeySequence::New, [this] { newReport(); });
    if (!m_settings.restrictions.testFlag(DesignerRestriction::DontLoadReport))
        add(QStringLiteral("actOpen"), QStringLiteral("打开..."), QKeySequence::Open, [this] { openReport(); });
    add(QStringLiteral("actSave"), QStringLiteral("保存"), QKeySequence::Save, [this] { saveReport(false); });
    add(QStringLiteral("actSaveAs"), QStringLiteral("另存为..."), QKeySequence::SaveAs, [this] { saveReport(true); });
    add(QStringLiteral("actPreview"), QStringLiteral("预览"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] { preview(); });
    // Close goes through accept(), which reaches done() and its unsaved-changes question.
    add(QStringLiteral("actClose"), QStringLiteral("关闭"), QKeySequence(), [this] { accept(); });
}

QWidget *ReportDesigner::buildPagePanel()
{
    auto *panel = new QWidget;
    auto *form = new QFormLayout(panel);
    m_pageWidth = lengthBox(QStringLiteral("纸张宽度"));
    m_pageHeight = lengthBox(QStringLiteral("纸张高度"));
    m_left = lengthBox(QStringLiteral("左边距"), LayoutLimits::Margin);
    m_top = lengthBox(QStringLiteral("上边距"), LayoutLimits::Margin);
    m_right = lengthBox(QStringLiteral("右边距"), LayoutLimits::Margin);
    m_bottom = lengthBox(QStringLiteral("下边距"), LayoutLimits::Margin);
    m_pageWidth->setObjectName(QStringLiteral("pageWidth"));
    m_pageHeight->setObjectName(QStringLiteral("pageHeight"));
    m_left->setObjectName(QStringLiteral("leftMargin"));
    m_top->setObjectName(QStringLiteral("topMargin"));
    m_right->setObjectName(QStringLiteral("rightMargin"));
    m_bottom->setObjectName(QStringLiteral("bottomMargin"));
    // A change in any page box writes all six values back through pageEdited.
    for (NumberBox *box : {m_pageWidth, m_pageHeight, m_left, m_top, m_right, m_bottom}) {
        addNumberRow(form, box);
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { pageEdited(); });
    }
    return panel;
}

QWidget *ReportDesigner::buildVariablePanel()
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    m_variables = new QTableWidget(0, 2);
    m_variables->setObjectName(QStringLiteral("variables"));
    m_variables->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("值（表达式）")});
    m_variables->horizontalHeader()->setStretchLastSection(true);
    // Any cell change rebuilds the layout's whole variable list from the table.
    connect(m_variables, &QTableWidget::itemChanged, this, [this] { variablesEdited(); });
    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("增加变量"));
    auto *remove = new QPushButton(QStringLiteral("删除变量"));
    connect(add, &QPushButton::clicked, this, &ReportDesigner::addVariable);
    connect(remove, &QPushButton::clicked, this, &ReportDesigner::removeVariable);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    layout->addWidget(m_variables);
    layout->addLayout(buttons);
    return panel;
}

QWidget *ReportDesigner::buildBandPanel()
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    m_bands = new QListWidget;
    m_bands->setObjectName(QStringLiteral("bands"));
    // Row changes made while a list reloads are ignored, so rebuilding the list cannot move the
    // selection.
    connect(m_bands, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_loading)
            selectBand(row);
    });
    m_newBandType = new QComboBox;
    for (BandType t : {BandType::ReportTitle, BandType::PageHeader, BandType::MasterData, BandType::DetailData,
                       BandType::PageFooter, BandType::Summary})
        m_newBandType->addItem(bandCaption(t), int(t));
    auto *add = new QPushButton(QStringLiteral("增加栏目"));
    auto *remove = new QPushButton(QStringLiteral("删除栏目"));
    // The combo box's item data holds the enum value as an int, turned back into BandType here.
    connect(add, &QPushButton::clicked, this, [this] { addBand(BandType(m_newBandType->currentData().toInt())); });
    connect(remove, &QPushButton::clicked, this, &ReportDesigner::removeBand);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_newBandType);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    m_dataset = new QLineEdit;
    m_bandHeight = lengthBox(QStringLiteral("高度"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("数据集"), m_dataset);
    addNumberRow(form, m_bandHeight);
    connect(m_dataset, &QLineEdit::textEdited, this, [this] { bandEdited(); });
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this] { bandEdited(); });
    layout->addWidget(m_bands);
    layout->addLayout(buttons);
    layout->addLayout(form);
    return panel;
}

QWidget *ReportDesigner::buildObjectPanel()
{
    auto *box = new QGroupBox(QStringLiteral("栏目中的对象"));
    auto *layout = new QVBoxLayout(box);
    m_objects = new QListWidget;
    m_objects->setObjectName(QStringLiteral("objects"));
    connect(m_objects, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_loading)
            selectObject(row);
    });
    m_newObjectType = new QComboBox;
    for (ObjectType t : {ObjectType::Text, ObjectType::Line, ObjectType::Rect, ObjectType::Picture, ObjectType::Barcode})
        m_newObjectType->addItem(objectCaption(t), int(t));
    auto *add = new QPushButton(QStringLiteral("增加对象"));
    auto *remove = new QPushButton(QStringLiteral("删除对象"));
    connect(add, &QPushButton::clicked, this, [this] { addObject(ObjectType(m_newObjectType->currentData().toInt())); });
    connect(remove, &QPushButton::clicked, this, &ReportDesigner::removeObject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_newObjectType);
    buttons->addWidget(add);
    buttons->addWidget(remove);

    m_objectForm = new QWidget;
    auto *form = new QFormLayout(m_objectForm);
    m_x = lengthBox(QStringLiteral("左"));
    m_y = lengthBox(QStringLiteral("上"));
    m_width = lengthBox(QStringLiteral("宽"));
    m_height = lengthBox(QStringLiteral("高"));
    // Positions may go up to 500 mm left of or above the band, and sizes down to minus the length
    // limit.
    m_x->setMinimum(-500);
    m_y->setMinimum(-500);
    m_width->setMinimum(-LayoutLimits::Length);
    m_height->setMinimum(-LayoutLimits::Length);
    m_text = new QLineEdit;
    m_text->setPlaceholderText(QStringLiteral("文字，表达式写在方括号中，例如 [Master.Operate_No]"));
    m_font = new QLineEdit;
    m_size = new NumberBox(QStringLiteral("字号"));
    m_size->setRange(1, LayoutLimits::FontSize);
    m_bold = new QCheckBox(QStringLiteral("粗体"));
    m_frame = new QCheckBox(QStringLiteral("边框"));
    m_align = new QComboBox;
    m_align->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
    m_decimals = new WholeNumberBox(QStringLiteral("小数位"));
    // The lowest value, -1, is shown with the special value text instead of a number.
    m_decimals->setRange(-1, LayoutLimits::Decimals);
    m_decimals->setSpecialValueText(QStringLiteral("原样"));
    m_lineWidth = lengthBox(QStringLiteral("线宽"), LayoutLimits::LineWidth);
    m_symbology = new QComboBox;
    m_symbology->addItems({QStringLiteral("code128"), QStringLiteral("ean13"), QStringLiteral("code39"),
                           QStringLiteral("qrcode")});
    m_showText = new QCheckBox(QStringLiteral("显示条码文字"));
    m_picture = new QPushButton(QStringLiteral("选择图片..."));
    for (NumberBox *b : {m_x, m_y, m_width, m_height})
        addNumberRow(form, b);
    form->addRow(QStringLiteral("内容"), m_text);
    form->addRow(QStringLiteral("字体"), m_font);
    addNumberRow(form, m_size);
    form->addRow(QStringLiteral("对齐"), m_align);
    addNumberRow(form, m_decimals);
    form->addRow(m_bold, m_frame);
    addNumberRow(form, m_lineWidth);
    form->addRow(QStringLiteral("条码类型"), m_symbology);
    form->addRow(m_showText, m_picture);
    // objectEdited copies every field, including those of disabled widgets; showObject loaded them
    // from the same object, so they go back unchanged.
    for (QDoubleSpinBox *b : {m_x, m_y, m_width, m_height, m_size, m_lineWidth})
        connect(b, &QDoubleSpinBox::valueChanged, this, [this] { objectEdited(); });
    connect(m_decimals, &QSpinBox::valueChanged, this, [this] { objectEdited(); });
    for (QLineEdit *e : {m_text, m_font})
        connect(e, &QLineEdit::textEdited, this, [this] { objectEdited(); });
    for (QCheckBox *c : {m_bold, m_frame, m_showText})
        connect(c, &QCheckBox::toggled, this, [this] { objectEdited(); });
    for (QComboBox *c : {m_align, m_symbology})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { objectEdited(); });
    connect(m_picture, &QPushButton::clicked, this, [this] { pickPicture(); });

    layout->addWidget(m_objects);
    layout->addLayout(buttons);
    layout->addWidget(m_objectForm);
    return box;
}

ReportBand *ReportDesigner::band()
{
    auto &bands = m_report.layout().bands;
    // nullptr for -1 or for an index left over after the bands shrank.
    return m_band >= 0 && m_band < bands.size() ? &bands[m_band] : nullptr;
}

ReportObject *ReportDesigner::object()
{
    ReportBand *b = band();
    return b && m_object >= 0 && m_object < b->objects.size() ? &b->objects[m_object] : nullptr;
}

void ReportDesigner::reloadAll()
{
    m_loading = true;
    const PageSettings &page = m_report.layout().page;
    // The page limits are first widened to their plain ranges so setValue cannot clip a loaded
    // page to the bounds left by the previous layout; limitPage narrows them again once the values
    // are in.
    for (QDoubleSpinBox *box : {m_pageWidth, m_pageHeight})
        box->setMinimum(1);
    for (QDoubleSpinBox *box : {m_left, m_top, m_right, m_bottom})
        box->setMaximum(LayoutLimits::Margin);
    m_pageWidth->setValue(page.width);
    m_pageHeight->setValue(page.height);
    m_left->setValue(page.left);
    m_top->setValue(page.top);
    m_right->setValue(page.right);
    m_bottom->setValue(page.bottom);
    const auto &vars = m_report.layout().variables;
    // The table is refilled while m_loading is set, so its itemChanged signals do not rebuild the
    // variable list.
    m_variables->setRowCount(int(vars.size()));
    for (int i = 0; i < vars.size(); ++i) {
        m_variables->setItem(i, 0, new QTableWidgetItem(vars.at(i).name));
        m_variables->setItem(i, 1, new QTableWidgetItem(vars.at(i).value));
    }
    limitPage();
    m_loading = false;
    // m_loading is cleared first; selectBand sets it itself around each reload.
    selectBand(m_report.layout().bands.isEmpty() ? -1 : 0);
}

void ReportDesigner::reloadBands()
{
    m_loading = true;
    m_bands->clear();
    for (const ReportBand &b : m_report.layout().bands)
        m_bands->addItem(bandLabel(b));
    // Row -1 leaves the list with no current row.
    m_bands->setCurrentRow(m_band);
    m_loading = false;
}

void ReportDesigner::reloadObjects()
{
    m_loading = true;
    m_objects->clear();
    if (const ReportBand *b = band())
        for (const ReportObject &o : b->objects)
            m_objects->addItem(objectLabel(o));
    m_objects->setCurrentRow(m_object);
    m_loading = false;
}

void ReportDesigner::selectBand(int index)
{
    // Choosing a band always drops the object selection; the lists, band fields, object fields and
    // canvas follow in that order, since reloadObjects and showObject read the new m_band.
    m_band = index;
    m_object = -1;
    reloadBands();
    showBand();
    reloadObjects();
    showObject();
    refreshCanvas();
}

void ReportDesigner::selectObject(int index)
{
    m_object = index;
    m_loading = true;
    // Only the current row moves; the object list is not rebuilt here.
    m_objects->setCurrentRow(index);
    m_loading = false;
    showObject();
    refreshCanvas();
}

void ReportDesigner::showBand()
{
    m_loading = true;
    const ReportBand *b = band();
    // Only data bands take a dataset name; with no band both fields are disabled and cleared.
    m_dataset->setEnabled(b && b->isData());
    m_bandHeight->setEnabled(b);
    m_dataset->setText(b ? b->dataset : QString());
    m_bandHeight->setValue(b ? b->height : 0);
    m_loading = false;
}

void ReportDesigner::showObject()
{
    m_loading = true;
    const ReportObject *o = object();
    m_objectForm->setEnabled(o);
    // With no object the form, disabled, shows a default ReportObject.
    const ReportObject shown = o ? *o : ReportObject();
    m_x->setValue(shown.x);
    m_y->setValue(shown.y);
    m_width->setValue(shown.width);
    m_height->setValue(shown.height);
    m_text->setText(shown.text);
    m_font->setText(shown.font);
    m_size->setValue(shown.size);
    m_bold->setChecked(shown.bold);
    m_frame->setChecked(shown.frame);
    m_align->setCurrentIndex(int(shown.align));
    m_decimals->setValue(shown.decimals);
    m_lineWidth->setValue(shown.lineWidth);
    // setCurrentText leaves the combo box unchanged when the symbology matches none of its four
    // entries.
    m_symbology->setCurrentText(shown.symbology);
    m_showText->setChecked(shown.showText);
    // Text and barcode objects take text; other types keep theirs with the field disabled.
    const bool textual = shown.type == ObjectType::Text || shown.type == ObjectType::Barcode;
    m_text->setEnabled(textual);
    for (QWidget *w : std::initializer_list<QWidget *>{m_font, m_size, m_bold, m_frame, m_align, m_decimals})
        w->setEnabled(shown.type == ObjectType::Text);
    m_lineWidth->setEnabled(shown.type == ObjectType::Line || shown.type == ObjectType::Rect);
    m_symbology->setEnabled(shown.type == ObjectType::Barcode);
    m_showText->setEnabled(shown.type == ObjectType::Barcode);
    m_picture->setEnabled(shown.type == ObjectType::Picture);
    m_loading = false;
}

void ReportDesigner::pageEdited()
{
    if (m_loading)
        return;
    PageSettings &page = m_report.layout().page;
    // A box that shows no acceptable number leaves the stored value as it was.
    page.width = shownOr(m_pageWidth, page.width);
    page.height = shownOr(m_pageHeight, page.height);
    page.left = shownOr(m_left, page.left);
    page.top = shownOr(m_top, page.top);
    page.right = shownOr(m_right, page.right);
    page.bottom = shownOr(m_bottom, page.bottom);
    limitPage();
    refreshCanvas();
}

void ReportDesigner::limitPage()
{
    // Margins that meet across the paper would make a layout that cannot be loaded again.
    constexpr double Step = 0.1;
    const PageSettings &page = m_report.layout().page;
    // m_loading is saved and restored, so limitPage works both inside reloadAll and from
    // pageEdited; a clamp by the new limits emits valueChanged, which must not write back. With
    // width 80 and margins of 5, the width cannot go below 10.1 and the left margin above 74.9, or
    // the margin limit if lower.
    const bool loading = std::exchange(m_loading, true);
    m_pageWidth->setMinimum(qMax(1.0, page.left + page.right + Step));
    m_pageHeight->setMinimum(qMax(1.0, page.top + page.bottom + Step));
    m_left->setMaximum(qMin(LayoutLimits::Margin, page.width - page.right - Step));
    m_right->setMaximum(qMin(LayoutLimits::Margin, page.width - page.left - Step));
    m_top->setMaximum(qMin(LayoutLimits::Margin, page.height - page.bottom - Step));
    m_bottom->setMaximum(qMin(LayoutLimits::Margin, page.height - page.top - Step));
    m_loading = loading;
}

void ReportDesigner::bandEdited()
{
    ReportBand *b = band();
    if (m_loading || !b)
        return;
    // The dataset name is trimmed, and the band's list label is updated in place without
    // rebuilding the list.
    b->dataset = m_dataset->text().trimmed();
    b->height = shownOr(m_bandHeight, b->height);
    m_bands->item(m_band)->setText(bandLabel(*b));
    refreshCanvas();
}

void ReportDesigner::objectEdited()
{
    ReportObject *o = object();
    if (m_loading || !o)
        return;
    o->x = shownOr(m_x, o->x);
    o->y = shownOr(m_y, o->y);
    o->width = shownOr(m_width, o->width);
    o->height = shownOr(m_height, o->height);
    o->text = m_text->text();
    o->font = m_font->text();
    o->size = shownOr(m_size, o->size);
    o->bold = m_bold->isChecked();
    o->frame = m_frame->isChecked();
    // The combo box index is cast straight to TextAlign.
    o->align = TextAlign(m_align->currentIndex());
    o->decimals = shownOr(m_decimals, o->decimals);
    o->lineWidth = shownOr(m_lineWidth, o->lineWidth);
    o->symbology = m_symbology->currentText();
    o->showText = m_showText->isChecked();
    m_objects->item(m_object)->setText(objectLabel(*o));
    refreshCanvas();
}

void ReportDesigner::variablesEdited()
{
    if (m_loading)
        return;
    QVector<ReportVariable> vars;
    // Rows with a blank name are skipped, so a freshly added row stays out of the layout until
    // named; names are trimmed, values kept as typed.
    for (int row = 0; row < m_variables->rowCount(); ++row) {
        const QTableWidgetItem *name = m_variables->item(row, 0);
        const QTableWidgetItem *value = m_variables->item(row, 1);
        if (name && !name->text().trimmed().isEmpty())
            vars.append({name->text().trimmed(), value ? value->text() : QString()});
    }
    m_report.layout().variables = vars;
}

void ReportDesigner::addVariable()
{
    // The empty row is inserted under m_loading so its items do not rebuild the list yet; editing
    // then starts on the name cell.
    m_loading = true;
    const int row = m_variables->rowCount();
    m_variables->insertRow(row);
    m_variables->setItem(row, 0, new QTableWidgetItem);
    m_variables->setItem(row, 1, new QTableWidgetItem);
    m_loading = false;
    m_variables->setCurrentCell(row, 0);
    m_variables->editItem(m_variables->item(row, 0));
}

void ReportDesigner::removeVariable()
{
    if (m_variables->currentRow() < 0)
        return;
    m_variables->removeRow(m_variables->currentRow());
    // Removing a row emits no itemChanged, so the layout's list is rebuilt here.
    variablesEdited();
}

void ReportDesigner::addBand(BandType type)
{
    ReportBand b;
    b.type = type;
    // Data bands start on the dataset names Master and Detail; other bands have none.
    if (type == BandType::MasterData)
        b.dataset = QStringLiteral("Master");
    else if (type == BandType::DetailData)
        b.dataset = QStringLiteral("Detail");
    auto &bands = m_report.layout().bands;
    // A new band goes after the selected one, or last with none selected: with band 1 selected it
    // becomes band 2 and is selected.
    const int at = m_band >= 0 ? m_band + 1 : int(bands.size());
    bands.insert(at, b);
    selectBand(at);
}

void ReportDesigner::removeBand()
{
    auto &bands = m_report.layout().bands;
    if (!band())
        return;
    bands.removeAt(m_band);
    // The band that slid into the removed place is selected, or the new last one: removing index 2
    // of 3 selects 1, and removing the only band gives -1.
    selectBand(qMin(m_band, int(bands.size()) - 1));
}

void ReportDesigner::addObject(ObjectType type)
{
    ReportBand *b = band();
    if (!b)
        return;
    ReportObject o;
    o.type = type;
    // A text object starts with placeholder text, a line with zero height and a barcode 12 mm
    // high.
    if (type == ObjectType::Text)
        o.text = QStringLiteral("文本");
    else if (type == ObjectType::Line)
        o.height = 0;
    else if (type == ObjectType::Barcode)
        o.height = 12;
    b->objects.append(o);
    // The list is rebuilt first because selectObject only moves its current row.
    reloadObjects();
    selectObject(int(b->objects.size()) - 1);
}

void ReportDesigner::removeObject()
{
    ReportBand *b = band();
    if (!object())
        return;
    b->objects.removeAt(m_object);
    // Computed after the removal: removing the last of three objects selects index 1, and removing
    // the only one gives -1.
    const int next = qMin(m_object, int(b->objects.size()) - 1);
    reloadObjects();
    selectObject(next);
}

void ReportDesigner::pickPicture()
{
    ReportObject *o = object();
    if (!o)
        return;
    const QString path = UiHooks::openFileName(QStringLiteral("选择图片"),
                                               QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp)"), {}, this);
    if (path.isEmpty())
        return;
    QFile file(path);
    // The file must decode as an image, but the file's raw bytes are stored in the object, not the
    // decoded image.
    const QImage image(path);
    if (image.isNull() || !file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("无法读取图片“%1”！").arg(path));
    o->image = file.readAll();
    refreshCanvas();
}

void ReportDesigner::refreshCanvas()
{
    m_canvas->setSelection(m_band, m_object);
}

void ReportDesigner::saveReport(bool saveAs)
{
    // Runs before any handler or file is touched, so a refused box stops the save without writing.
    requireNumbers();
    bool written = false;
    // With a handler, it alone decides where the layout goes and whether it counts as written;
    // saveAs is only passed on.
    if (m_settings.onSaveReport) {
        written = m_settings.onSaveReport(m_report, saveAs);
    } else {
        QString path = m_report.fileName();
        // Save with no file name yet asks for one as Save As does; a cancelled question writes
        // nothing.
        if (saveAs || path.isEmpty())
            path = UiHooks::saveFileName(QStringLiteral("另存为..."), QStringLiteral("报表风格 (*.*)"), path, this);
        if (!path.isEmpty()) {
            // saveToFile throws when it cannot write, leaving the file name, the snapshot and
            // m_saved untouched.
            m_report.saveToFile(path);
            m_report.setFileName(path);
            written = true;
        }
    }
    if (written)
        markUnchanged();
    m_saved = m_saved || written;
}

void ReportDesigner::newReport()
{
    if (!mayDrop(DropQuestion))
        return;
    // Only the layout and file name are reset; datasets and print options stay with the report.
    m_report.layout() = ReportLayout();
    m_report.setFileName({});
    reloadAll();
    markUnchanged();
}

void ReportDesigner::openReport()
{
    if (!mayDrop(DropQuestion))
        return;
    const QString path = UiHooks::openFileName(QStringLiteral("打开报表"), QStringLiteral("报表风格 (*.*)"), {}, this);
    if (path.isEmpty())
        return;
    // Loading into a separate Report leaves the edited layout intact when the file cannot be
    // opened or read.
    Report loaded;
    if (!loaded.loadFromFile(path))
        throw AppException(QStringLiteral("报表风格文件“%1”无法打开！").arg(path));
    m_report.layout() = loaded.layout();
    m_report.setFileName(path);
    reloadAll();
    markUnchanged();
}

void ReportDesigner::preview()
{
    // The preview prepares the layout as currently edited, saved or not.
    m_report.showPreview(this);
}
