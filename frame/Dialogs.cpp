/*
 * Routes the program's message boxes, input boxes, file dialogs and URL opens through one
 * replaceable DialogService. WidgetDialogs maps the service's enums onto QMessageBox,
 * QInputDialog, the file dialog helper and QDesktopServices. current() holds the single service,
 * creating a WidgetDialogs on first use, and install() swaps it. Every free function in Dialogs
 * forwards through service(), so an installed replacement reaches all callers that run after the
 * swap.
 */
#include "frame/Dialogs.h"

#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

#include <QDesktopServices>
#include <QInputDialog>

namespace {

// The real boxes of the desktop.
class WidgetDialogs : public DialogService
{
public:
    Answer message(QWidget *owner, const QString &text, const QString &caption, Icon icon,
                   Buttons buttons) override
    {
        // Question button sets pass Yes as the default button; the other sets pass NoButton.
        const bool question = buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel;
        switch (showMessageBox(owner, toIcon(icon), caption, text, toButtons(buttons),
                               question ? QMessageBox::Yes : QMessageBox::NoButton)) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        case QMessageBox::Cancel: return Answer::Cancel;
        // Ok falls here, and so does any result not listed above.
        default: return Answer::Ok;
        }
    }

    std::optional<QString> input(QWidget *owner, const QString &caption, const QString &prompt,
                                 const QString &defaultText) override
    {
        bool ok = false;
        const QString text = QInputDialog::getText(owner, caption, prompt, QLineEdit::Normal,
                                                   defaultText, &ok);
        // A false ok means the box was dismissed, so nullopt keeps a cancel apart from an accepted
        // empty text.
        if (!ok)
            return std::nullopt;
        return text;
    }

    QString openFileName(QWidget *owner, const QString &caption, const QString &directory,
                         const QString &filter) override
    {
        return runFileDialog(owner, QFileDialog::AcceptOpen, caption, directory, filter);
    }

    QString saveFileName(QWidget *owner, const QString &caption, const QString &directory,
                         const QString &filter, Overwrite overwrite) override
    {
        // CallerAsks turns off the dialog's own overwrite confirmation so the caller can ask
        // instead; Confirm keeps the default options.
        const QFileDialog::Options options =
            overwrite == Overwrite::CallerAsks ? QFileDialog::DontConfirmOverwrite : QFileDialog::Options();
        return runFileDialog(owner, QFileDialog::AcceptSave, caption, directory, filter, options);
    }

    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }

private:
    static QMessageBox::Icon toIcon(Icon icon)
    {
        switch (icon) {
        case Icon::Information: return QMessageBox::Information;
        case Icon::Warning: return QMessageBox::Warning;
        case Icon::Error: return QMessageBox::Critical;
        case Icon::Question: return QMessageBox::Question;
        case Icon::None: break;
        }
        // Icon::None ends here as NoIcon, and so does any value the switch does not list.
        return QMessageBox::NoIcon;
    }

    static QMessageBox::StandardButtons toButtons(Buttons buttons)
    {
        switch (buttons) {
        case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
        case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
        case Buttons::Ok: break;
        }
        // Buttons::Ok and any unlisted value give a single Ok button.
        return QMessageBox::Ok;
    }
};

// The function-local static is built on the first call, and that initialisation is thread-safe.
// Returning the pointer by reference lets install() replace the object it owns.
std::unique_ptr<DialogService> &current()
{
    static std::unique_ptr<DialogService> service = std::make_unique<WidgetDialogs>();
    return service;
}

} // namespace

namespace Dialogs {

// Dereferences without a check, so install() must never be given a null pointer.
DialogService &service() { return *current(); }

// Assigning destroys the previous service, so a reference taken earlier from service() no longer
// refers to a live object.
void install(std::unique_ptr<DialogService> service) { current() = std::move(service); }

void info(const QString &text, QWidget *owner, const QString &caption)
{
    service().message(owner, text, caption, DialogService::Icon::Information, DialogService::Buttons::Ok);
}

void warning(const QString &text, QWidget *owner, const QString &caption)
{
    service().message(owner, text, caption, DialogService::Icon::Warning, DialogService::Buttons::Ok);
}

void error(const QString &text, QWidget *owner, const QString &caption)
{
    service().message(owner, text, caption, DialogService::Icon::Error, DialogService::Buttons::Ok);
}

bool ask(const QString &text, const QString &caption, QWidget *owner)
{
    // Only Yes gives true; No, or any other answer, gives false.
    return service().message(owner, text, caption, DialogService::Icon::Question,
                             DialogService::Buttons::YesNo) == DialogService::Answer::Yes;
}

DialogService::Answer askYesNoCancel(const QString &text, const QString &caption, QWidget *owner)
{
    return service().message(owner, text, caption, DialogService::Icon::Question,
                             DialogService::Buttons::YesNoCancel);
}

std::optional<QString> input(const QString &caption, const QString &prompt, const QString &defaultText,
                             QWidget *owner)
{
    return service().input(owner, caption, prompt, defaultText);
}

QString openFileName(const QString &caption, const QString &filter, const QString &directory, QWidget *owner)
{
    // The free function takes the filter before the directory, while the service takes the
    // directory first, so the arguments are reordered here.
    return service().openFileName(owner, caption, directory, filter);
}

QString saveFileName(const QString &caption, const QString &filter, const QString &directory, QWidget *owner,
                     DialogService::Overwrite overwrite)
{
    // Same reordering of filter and directory as in openFileName; the overwrite choice is passed
    // through unchanged.
    return service().saveFileName(owner, caption, directory, filter, overwrite);
}

bool openUrl(const QUrl &url) { return service().openUrl(url); }

} // namespace Dialogs
