#pragma once

#include "frame/MdiChild.h"

class QAction;
class QPushButton;
class QTabWidget;
class QToolButton;

// The quick guide: the main business flows as five pages of buttons, each running one of the
// main window's actions and enabled exactly when that action is.
class TGuideFrm : public TMdiChildFrm
{
    Q_OBJECT
public:
    explicit TGuideFrm(QWidget *parent = nullptr);
    ~TGuideFrm() override;

    // Page actions of the guide's own (not the main window's actions of the same names).
    QAction *atPurchase = nullptr;
    QAction *atSale = nullptr;
    QAction *atStoreIn = nullptr;
    QAction *atStoreOut = nullptr;
    QAction *atStoreManage = nullptr;

    QPushButton *btnPurchase = nullptr;
    QPushButton *btnSale = nullptr;
    QPushButton *btnStoreIn = nullptr;
    QPushButton *btnStoreOut = nullptr;
    QPushButton *btnStoreManage = nullptr;
    QTabWidget *pcGuide = nullptr;

    // The page buttons, page 0 first.
    QList<QPushButton *> pageButtons() const;
    // The buttons of a page bound to the main window's action `actionName`, flow buttons first.
    QList<QToolButton *> actionButtons(int page, const QString &actionName) const;
    // The flow buttons of a page, in order.
    QList<QToolButton *> flowButtons(int page) const;

protected:
    Qt::WindowFlags subWindowFlags() const override;

private:
    void buildWindow();
    QWidget *buildPage(int page);
    void showPage(int page);
    void pcGuideChange(int page);

    QList<QList<QToolButton *>> m_flowButtons;
};

extern TGuideFrm *GuideFrm;
