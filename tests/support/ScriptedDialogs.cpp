/*
 * Stands in for the program's dialogs in tests. Each call appends a Record, then answers from a
 * first-in, first-out queue filled beforehand by the test. Only message boxes with a choice,
 * inputs and file dialogs take a queued answer. If the queue is empty, take fails the test and
 * returns an invalid QVariant, which each caller turns into a refusal.
 */
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

QStringList ScriptedDialogs::texts() const
{
    QStringList result;
    // Only "message" records are listed; inputs, file dialogs and urls are skipped.
    for (const Record &record : m_records)
        if (record.kind == QLatin1String("message"))
            result << record.text;
    return result;
}

QString ScriptedDialogs::lastText() const
{
    const QStringList all = texts();
    return all.isEmpty() ? QString() : all.last();
}

QVariant ScriptedDialogs::take(const QString &what)
{
    // An empty queue fails the test without throwing, so the code under test carries on with a
    // refusal.
    if (m_answers.empty()) {
        ADD_FAILURE() << "unexpected " << what.toStdString();
        return {};
    }
    QVariant answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

DialogService::Answer ScriptedDialogs::message(QWidget *, const QString &text, const QString &caption,
                                               Icon icon, Buttons buttons)
{
    m_records.push_back({QStringLiteral("message"), caption, text, icon});
    // The look runs after recording but before any answer is taken, as if the box were still up.
    if (m_look)
        m_look(text);
    // An Ok-only box is no question: it consumes no queued answer.
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    const QVariant answer = take(QStringLiteral("question: ") + text);
    // With nothing queued, a Yes/No box gets No and any other button set gets Cancel.
    if (!answer.isValid())
        return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    return Answer(answer.toInt());
}

std::optional<QString> ScriptedDialogs::input(QWidget *, const QString &caption, const QString &prompt,
                                              const QString &)
{
    m_records.push_back({QStringLiteral("input"), caption, prompt, Icon::None});
    const QVariant answer = take(QStringLiteral("input: ") + prompt);
    // cancelInput's queued invalid value and an empty queue both end as nullopt, but only the
    // empty queue fails the test.
    if (!answer.isValid())
        return std::nullopt;
    return answer.toString();
}

QString ScriptedDialogs::openFileName(QWidget *, const QString &caption, const QString &, const QString &filter)
{
    m_records.push_back({QStringLiteral("open"), caption, filter, Icon::None});
    // With nothing queued, the invalid QVariant reads as an empty path.
    return take(QStringLiteral("open file dialog")).toString();
}

QString ScriptedDialogs::saveFileName(QWidget *, const QString &caption, const QString &, const QString &filter,
                                      Overwrite overwrite)
{
    m_records.push_back({QStringLiteral("save"), caption, filter, Icon::None, overwrite});
    return take(QStringLiteral("save file dialog")).toString();
}

bool ScriptedDialogs::openUrl(const QUrl &url)
{
    m_records.push_back({QStringLiteral("url"), {}, url.toString(), Icon::None});
    // The url is only recorded; opening it is always reported as done.
    return true;
}
