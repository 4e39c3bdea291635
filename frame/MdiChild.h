#pragma once

#include <QWidget>

#include <functional>

class QMdiArea;
class QMdiSubWindow;

// Base of the single-instance MDI children (documents, searches, master data, the guide):
// made on first use, shown again afterwards with their data, freed when closed, which
// clears the global that holds the window.
class TMdiChildFrm : public QWidget
{
    Q_OBJECT
public:
    explicit TMdiChildFrm(QWidget *parent = nullptr);
    ~TMdiChildFrm() override;

    // Asked before the window closes (its unsaved-changes question); false keeps it open.
    virtual bool CanClose() { return true; }
    // Stores what is still typed in a cell, then asks CanClose.
    bool MayClose();

    // Closes without asking (new login, backup): unsaved edits are lost.
    void closeWithoutAsking();

    // The sub-window frame around the child, null while it has none.
    QMdiSubWindow *subWindow() const;

    // The area the children live in; without one they are top-level windows.
    static void setMdiArea(QMdiArea *area);
    static QMdiArea *mdiArea();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Flags of the sub-window frame, e.g. a fixed border with only the system menu.
    virtual Qt::WindowFlags subWindowFlags() const { return {}; }
    // Whether the window first shows maximised inside the main window.
    virtual bool opensMaximized() const { return false; }

    template <class T> friend T *ShowMdiChild(T *&instance);

private:
    void showInArea();

    std::function<void()> m_clearInstance;
    bool m_forceClose = false;
};

// Shows the single instance of a child window: made when `instance` is empty and kept in
// it until the window is freed; an open one is brought to the front unchanged.
template <class T>
T *ShowMdiChild(T *&instance)
{
    if (!instance) {
        T *window = new T;
        instance = window;
        window->m_clearInstance = [&instance, window] {
            if (instance == window)
                instance = nullptr;
        };
    }
    instance->showInArea();
    return instance;
}

// Asks every open child, the front one first, whether it may close; false at the first
// refusal (the rest are not asked).
bool AskMdiChildrenToClose();

// Frees every open child, from the last to the first, without asking.
void CloseAllMdiChildren();
