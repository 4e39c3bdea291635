#pragma once

#include "frame/Dialogs.h"

#include <QStringList>
#include <QVariant>

#include <deque>
#include <functional>
#include <vector>

// The dialogs service of the tests: records every box, input and file dialog, and answers
// from a queue. A question with no queued answer fails the test and is answered No/Cancel.
class ScriptedDialogs : public DialogService
{
public:
    struct Record
    {
        QString kind;       // "message", "input", "open", "save", "url"
        QString caption;
        QString text;
        Icon icon = Icon::None;
        Overwrite overwrite = Overwrite::Confirm;   // of a save dialog
    };

    // Queue answers, taken in order by the questions, inputs and file dialogs that follow.
    void answer(Answer answer) { m_answers.push_back(QVariant::fromValue(int(answer))); }
    void answerYes() { answer(Answer::Yes); }
    void answerNo() { answer(Answer::No); }
    void answerInput(const QString &text) { m_answers.push_back(text); }
    void cancelInput() { m_answers.push_back(QVariant()); }
    void answerFile(const QString &path) { m_answers.push_back(path); }

    const std::vector<Record> &records() const { return m_records; }
    QStringList texts() const;                 // texts of the message boxes, in order
    QString lastText() const;
    bool shown(const QString &text) const { return texts().contains(text); }
    void clear() { m_records.clear(); }
    int pendingAnswers() const { return int(m_answers.size()); }
    // Runs while each message box is up: what the window shows behind it.
    void whileShown(std::function<void(const QString &text)> look) { m_look = std::move(look); }

    Answer message(QWidget *owner, const QString &text, const QString &caption, Icon icon,
                   Buttons buttons) override;
    std::optional<QString> input(QWidget *owner, const QString &caption, const QString &prompt,
                                 const QString &defaultText) override;
    QString openFileName(QWidget *owner, const QString &caption, const QString &directory,
                         const QString &filter) override;
    QString saveFileName(QWidget *owner, const QString &caption, const QString &directory,
                         const QString &filter, Overwrite overwrite) override;
    bool openUrl(const QUrl &url) override;

private:
    QVariant take(const QString &what);

    std::vector<Record> m_records;
    std::deque<QVariant> m_answers;
    std::function<void(const QString &text)> m_look;
};
