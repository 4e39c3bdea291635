#pragma once

#include "frame/DocumentVersion.h"
#include "platform/Recordset.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The one save of the windows that write rows: in one transaction the version claim of a
// stored document header, a new row's number kept unique, the change sets in order (the
// header first), the posting, the commit; the rows are marked stored only after the commit.
// A commit whose outcome was lost with the server is remembered with the mark it wrote; the
// window looks the mark up with Resolve before its next save, new document or close, so a
// stored save is never made twice and a lost one is never taken for stored.
class SaveStep
{
public:
    struct Rows
    {
        QString table;
        RecordsetPtr rows;
    };
    struct Save
    {
        std::vector<Rows> rows;
        // The document whose header (the first rows) is claimed; none for rows of their own.
        std::optional<DocumentVersion::Header> document;
        // The series of the first rows' number, kept unique when that row is new.
        std::optional<DocumentVersion::Numbering> numbering;
        std::function<void()> post;       // inside the transaction, after the rows
        // After the commit (also once a look-up finds the save stored), with the number the
        // row held when it had to be stored under another; empty otherwise.
        std::function<void(const QString &renumberedFrom)> saved;
        // After the rollback of a failed save, before the failure is raised again.
        std::function<void()> failed;
    };

    // Runs the save; a failure is rolled back and raised again, the rows stay pending.
    void Run(Save save);
    // A save whose commit was lost: true when it turns out stored (its `saved` has run then),
    // false when nothing is left to look up; raises while the server cannot tell.
    bool Resolve();
    // Resolve before a window closes: false, with the message shown, while the server cannot
    // tell (the window stays, so its rows are not lost).
    bool ResolveBeforeClose();
    // The window starts over with rows of its own: an unknown save is no longer its business.
    void Forget() { m_unknown = {}; }

    // The notice of a save, naming the new number when the held one was taken meanwhile.
    static QString Notice(const QString &text, const QString &renumberedFrom, const QString &number);

private:
    struct Stored
    {
        Save save;
        QVariant version;
        QString renumberedFrom;
    };
    static void Finish(const Stored &stored);

    struct Unknown
    {
        QString mark;
        Stored stored;
    };
    Unknown m_unknown;
};
