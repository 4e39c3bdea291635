#pragma once

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QWidget;

// Every question, notice, input box, file dialog and shell "open" of the programs goes
// through this service, so that tests can answer and observe them (ScriptedDialogs).
class DialogService
{
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum class Buttons { Ok, YesNo, YesNoCancel, OkCancel };
    enum class Answer { Ok, Cancel, Yes, No };
    // Whether the save dialog itself asks before an existing file is chosen, or its caller does.
    enum class Overwrite { Confirm, CallerAsks };

    virtual ~DialogService() = default;

    virtual Answer message(QWidget *owner, const QString &text, const QString &caption,
                           Icon icon, Buttons buttons) = 0;
    virtual std::optional<QString> input(QWidget *owner, const QString &caption,
                                         const QString &prompt, const QString &defaultText) = 0;
    virtual QString openFileName(QWidget *owner, const QString &caption, const QString &directory,
                                 const QString &filter) = 0;
    virtual QString saveFileName(QWidget *owner, const QString &caption, const QString &directory,
                                 const QString &filter, Overwrite overwrite) = 0;
    virtual bool openUrl(const QUrl &url) = 0;
};

namespace Dialogs {

DialogService &service();
void install(std::unique_ptr<DialogService> service);   // tests install their stand-in

// Notice titled "提示" with the information icon.
void info(const QString &text, QWidget *owner = nullptr, const QString &caption = QStringLiteral("提示"));
void warning(const QString &text, QWidget *owner = nullptr, const QString &caption = QStringLiteral("提示"));
void error(const QString &text, QWidget *owner = nullptr, const QString &caption = QStringLiteral("错误"));
// Yes/No question; true for Yes.
bool ask(const QString &text, const QString &caption = QStringLiteral("提示"), QWidget *owner = nullptr);
DialogService::Answer askYesNoCancel(const QString &text, const QString &caption = QStringLiteral("提示"),
                                     QWidget *owner = nullptr);
std::optional<QString> input(const QString &caption, const QString &prompt,
                             const QString &defaultText = {}, QWidget *owner = nullptr);
QString openFileName(const QString &caption, const QString &filter, const QString &directory = {},
                     QWidget *owner = nullptr);
QString saveFileName(const QString &caption, const QString &filter, const QString &directory = {},
                     QWidget *owner = nullptr,
                     DialogService::Overwrite overwrite = DialogService::Overwrite::Confirm);
bool openUrl(const QUrl &url);

} // namespace Dialogs
