/*
 * Shows the quick guide as an MDI child: a fixed 650×440 window with a column of page buttons
 * beside a tab widget that has one tab per entry of pageDefs. Each tool button on a tab is bound
 * by name to a main-window action through boundButton, so its caption, hints and enabled state
 * follow that action. A page button triggers the guide's own page action, which runs showPage to
 * select the tab and colour the buttons. A tab picked directly triggers the same action through
 * pcGuideChange.
 */
#include "frame/GuideFrm.h"

#include "frame/MainFrm.h"
#include "frame/Public.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Starts null here; the main window's WMShowGuide shows whatever it points to.
TGuideFrm *GuideFrm = nullptr;

namespace {

struct FlowButton
{
    // A main-window action name, matched case-insensitively by TMainFrm::action.
    const char *action;
    bool inChain;   // on the chain of the flow picture (with arrows), else one of its searches
};

// One guide tab. Chain entries go onto the arrow row in list order and the rest onto the search
// row, however they interleave. On 出库管理, atStoreOut comes last in the list but is the chain's only
// button, so it gets no arrow.
struct PageDef
{
    const char *caption;
    QList<FlowButton> flow;
    QList<const char *> base;   // the group "基础资料"
};

// Built once on first use. Its order sets the tab indices, and buildWindow stores page actions and
// buttons through five-element arrays indexed by page, so it holds exactly five pages.
const QList<PageDef> &pageDefs()
{
    static const QList<PageDef> pages = {
        {"采购管理",
         {{"atPurchaseOrder", true}, {"atPurchaseIn", true}, {"atPayOut", true},
          {"atPurchaseOrderSearch", false}, {"atPurchaseInHangSearch", false},
          {"atPurchaseInSearch", false}, {"atPayOutSearch", false}},
         {"atUnit", "atMaterial", "atProvider"}},
        {"销售管理",
         {{"atSaleOrder", true}, {"atSaleOut", true}, {"atPayIn", true}, {"atSaleOrderSearch", false},
          {"atSaleOutSearch", false}, {"atPayInSearch", false}, {"atSaleOutHangSearch", false}},
         {"atUnit", "atMaterial", "atCustomer"}},
        {"入库管理",
         {{"atStoreIn", true}, {"atStoreInHangSearch", false}, {"atStoreInSearch", false}},
         {"atUnit", "atMaterial", "atInType"}},
        {"出库管理",
         {{"atStoreOutSearch", false}, {"atStoreOutHangSearch", false}, {"atStoreOut", true}},
         {"atUnit", "atMaterial", "atOutType"}},
        {"库存管理",
         {{"atStoreCheckSearch", false}, {"atChangePriceSearch", false}, {"atTransferInSearch", false},
          {"atTransferOutSearch", false}, {"atStoreSearch", true}, {"atStoreCheck", true},
          {"atChangePrice", true}, {"atTransfer", true}},
         {"atUnit", "atMaterial", "atDepartment"}},
    };
    return pages;
}

const QString SkyBlue = QStringLiteral("QPushButton { background-color: rgb(166, 202, 240); }");
const QString White = QStringLiteral("QPushButton { background-color: white; }");
// Dynamic property holding the bound action name; actionButtons matches buttons by it, and unbound
// buttons keep it too.
const char *const ActionNameProperty = "actionName";

// Null while MainFrm is unset or has no action of that name, so the guide must be built after the
// main window's actions to be live.
QAction *mainAction(const char *name)
{
    return MainFrm ? MainFrm->action(QLatin1String(name)) : nullptr;
}

// A button that runs a main-window action and takes its caption, hint and enabled state,
// now and whenever the action changes. Flow buttons show the caption in lines of five
// Chinese characters.
QToolButton *boundButton(const char *actionName, bool splitCaption, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setProperty(ActionNameProperty, QLatin1String(actionName));
    QAction *action = mainAction(actionName);
    // With no action the button shows the raw name and stays disabled for good, since nothing
    // connects it later.
    if (!action) {
        button->setText(QLatin1String(actionName));
        button->setEnabled(false);
        return button;
    }
    // Connected with the button as context, so updates stop when the button is destroyed.
    auto follow = [button, action, splitCaption] {
        const QString caption = splitCaption ? PublicObj->SplitLines(action->text()) : action->text();
        // Any \r\n in the caption becomes \n so the button breaks the line there.
        button->setText(QString(caption).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        button->setToolTip(action->toolTip());
        button->setStatusTip(action->statusTip());
        button->setEnabled(action->isEnabled());
    };
    // Copies the action's present state now; later changes, such as ApplyUserRights enabling or
    // disabling actions, arrive through changed.
    follow();
    QObject::connect(action, &QAction::changed, button, follow);
    QObject::connect(button, &QToolButton::clicked, action, &QAction::trigger);
    return button;
}

QLabel *arrow(QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("➜"), parent);
    label->setStyleSheet(QStringLiteral("color: rgb(70, 130, 180); font-size: 22px;"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// buildWindow must run first, because showPage needs pcGuide and all five page buttons.
TGuideFrm::TGuideFrm(QWidget *parent) : TMdiChildFrm(parent)
{
    setWindowTitle(QStringLiteral("快速导航"));
    buildWindow();
    showPage(0);
}

TGuideFrm::~TGuideFrm() = default;

Qt::WindowFlags TGuideFrm::subWindowFlags() const
{
    return Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint;
}

void TGuideFrm::buildWindow()
{
    setFixedSize(650, 440);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto *layout = new QHBoxLayout(this);
    auto *panel = new QVBoxLayout;
    layout->addLayout(panel);
    pcGuide = new QTabWidget(this);
    layout->addWidget(pcGuide, 1);

    // Pointers to the member fields, so the loop fills atPurchase…atStoreManage and
    // btnPurchase…btnStoreManage by page index.
    QAction **pageActions[] = {&atPurchase, &atSale, &atStoreIn, &atStoreOut, &atStoreManage};
    QPushButton **buttons[] = {&btnPurchase, &btnSale, &btnStoreIn, &btnStoreOut, &btnStoreManage};
    for (int page = 0; page < pageDefs().size(); ++page) {
        const QString caption = QString::fromUtf8(pageDefs().at(page).caption);
        QAction *action = new QAction(caption, this);
        connect(action, &QAction::triggered, this, [this, page] { showPage(page); });
        *pageActions[page] = action;
        QPushButton *button = new QPushButton(caption, this);
        button->setFixedSize(112, 64);
        QFont font = button->font();
        font.setPixelSize(16);
        font.setBold(true);
        button->setFont(font);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        *buttons[page] = button;
        panel->addWidget(button);
        // buildPage appends this page's flow list to m_flowButtons, keeping its index equal to the
        // tab index.
        pcGuide->addTab(buildPage(page), caption);
    }
    panel->addStretch();
    // Connected only after every tab exists. Adding the first tab makes it current and emits
    // currentChanged, which would otherwise reach showPage while later page buttons are still
    // null.
    connect(pcGuide, &QTabWidget::currentChanged, this, [this](int page) { pcGuideChange(page); });
}

QWidget *TGuideFrm::buildPage(int page)
{
    const PageDef &def = pageDefs().at(page);
    auto *widget = new QWidget;
    widget->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(widget);

    auto *chain = new QHBoxLayout;
    auto *searches = new QHBoxLayout;
    QList<QToolButton *> flow;
    for (const FlowButton &entry : def.flow) {
        QToolButton *button = boundButton(entry.action, true, widget);
        button->setFixedSize(88, 60);
        flow.append(button);
        if (entry.inChain) {
            // An arrow goes before each chain button but the first, e.g. order ➜ in ➜ pay on the
            // purchase page.
            if (chain->count() > 0)
                chain->addWidget(arrow(widget));
            chain->addWidget(button);
        } else {
            searches->addWidget(button);
        }
    }
    m_flowButtons.append(flow);
    layout->addStretch();
    // Stretches at both ends centre each row; the outer stretches above and below centre the rows
    // vertically.
    for (QHBoxLayout *row : {chain, searches}) {
        row->insertStretch(0);
        row->addStretch();
        layout->addLayout(row);
        layout->addSpacing(16);
    }
    layout->addStretch();

    auto *base = new QGroupBox(QStringLiteral("基础资料"), widget);
    auto *baseRow = new QHBoxLayout(base);
    for (const char *name : def.base) {
        QToolButton *button = boundButton(name, false, base);
        button->setMinimumSize(96, 32);
        // Only the customer button gets a menu, holding the member and operator actions and
        // skipping any the main window lacks. With MenuButtonPopup its face still runs the
        // customer action and its arrow opens the menu.
        if (qstrcmp(name, "atCustomer") == 0) {
            auto *menu = new QMenu(button);
            for (const char *entry : {"atMember", "atOperator"})
                if (QAction *action = mainAction(entry))
                    menu->addAction(action);
            button->setMenu(menu);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
        baseRow->addWidget(button);
    }
    layout->addWidget(base);
    return widget;
}

// Selecting a different tab emits currentChanged, which through pcGuideChange triggers the page
// action and re-enters showPage with the same index. That second call changes no tab and only
// restyles, so the recursion stops.
void TGuideFrm::showPage(int page)
{
    pcGuide->setCurrentIndex(page);
    const QList<QPushButton *> buttons = pageButtons();
    for (int i = 0; i < buttons.size(); ++i)
        buttons.at(i)->setStyleSheet(i == page ? SkyBlue : White);
}

// currentChanged reports -1 when no tab is current, hence the range check.
void TGuideFrm::pcGuideChange(int page)
{
    const QList<QAction *> actions = {atPurchase, atSale, atStoreIn, atStoreOut, atStoreManage};
    if (page >= 0 && page < actions.size())
        actions.at(page)->trigger();
}

QList<QPushButton *> TGuideFrm::pageButtons() const
{
    return {btnPurchase, btnSale, btnStoreIn, btnStoreOut, btnStoreManage};
}

QList<QToolButton *> TGuideFrm::flowButtons(int page) const
{
    // value gives an empty list for a page outside the built range.
    return m_flowButtons.value(page);
}

// page must be a valid tab index, since widget() is used unchecked. The search is recursive, so it
// also finds the 基础资料 group's buttons, and names match case-insensitively.
QList<QToolButton *> TGuideFrm::actionButtons(int page, const QString &actionName) const
{
    QList<QToolButton *> result;
    const QList<QToolButton *> all = pcGuide->widget(page)->findChildren<QToolButton *>();
    for (QToolButton *button : all)
        if (button->property(ActionNameProperty).toString().compare(actionName, Qt::CaseInsensitive) == 0)
            result.append(button);
    return result;
}
