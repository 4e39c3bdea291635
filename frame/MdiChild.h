#pragma once

#include <QWidget>

class QMdiArea;

// Base of the single-instance MDI child windows (documents, searches, master data): made on
// first use, shown again afterwards, freed when closed, which clears the window's global.
class TMdiChildFrm : public QWidget
{
    Q_OBJECT
public:
    explicit TMdiChildFrm(QWidget *parent = nullptr);
    ~TMdiChildFrm() override;

    // Asked before the window closes (its unsaved-changes question); false keeps it open.
    virtual bool CanClose() { return true; }

    // Closes without asking (new login, backup): unsaved edits are lost.
    void closeWithoutAsking();

    // The area the children live in; without one (tests) they are top-level windows.
    static void setMdiArea(QMdiArea *area);
    static QMdiArea *mdiArea();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Registers the global that holds this window, cleared when the window is freed.
    void setInstanceSlot(TMdiChildFrm **slot) { m_slot = slot; }
    void showInArea();

    template <class T> friend T *ShowMdiChild(T *&instance);

private:
    TMdiChildFrm **m_slot = nullptr;
    bool m_forceClose = false;
};

// Shows the single instance of a child window, creating it on first use.
template <class T>
T *ShowMdiChild(T *&instance)
{
    if (!instance) {
        T *window = new T;
        instance = window;
        window->setInstanceSlot(reinterpret_cast<TMdiChildFrm **>(&instance));
    }
    instance->showInArea();
    return instance;
}

// Frees every open child window without asking.
void CloseAllMdiChildren();
