/*
 * Saves rows in one transaction on the shared connection: it claims the header's version, keeps a
 * new row's number unique, applies each change set in order, runs the post step, reads back the
 * stored version and commits. Finish marks the rows stored only after the commit, so a failed save
 * leaves them pending. A commit whose outcome was lost stays in m_unknown with its mark until
 * Resolve gets an answer from the connection, then either finishes the save or drops it.
 */
#include "frame/SaveStep.h"

#include "frame/CommonDm.h"
#include "frame/DataManage.h"
#include "frame/PosApplication.h"
#include "platform/AppException.h"

#include <utility>

namespace {

const QString VersionField = QStringLiteral("Row_Version");

// A rollback that fails with a lost connection hides nothing: the server dropped the
// transaction with it, and what failed first is the error to report.
void failed(Connection &connection, const SaveStep::Save &save)
{
    // Any error from the rollback is swallowed, so the exception that caused the failure is the
    // one that gets raised again.
    try {
        if (connection.inTransaction())
            connection.rollbackTrans();
    } catch (const std::exception &) {
    }
    if (save.failed)
        save.failed();
}

} // namespace

void SaveStep::Run(Save save)
{
    Connection &connection = CommonDm->ADOCnt;
    // The save is moved into Stored so that, if the commit outcome is lost, m_unknown can keep the
    // whole save and Finish can complete it later.
    Stored stored{std::move(save), {}, {}};
    const Save &s = stored.save;
    try {
        connection.beginTrans();
        // s.rows must hold at least one entry, with the header first; the claim, the numbering and
        // the version all use this first recordset.
        Recordset &first = *s.rows.front().rows;
        if (s.document)
            DocumentVersion::Claim(connection, *s.document, first);
        if (s.numbering) {
            // The number is read before KeepNumberUnique runs; if a different number comes back,
            // the old one is kept. Example: held "A001", returned "A002" gives renumberedFrom
            // "A001".
            const QString held = first.text(DocumentVersion::NumberField(*s.numbering));
            if (DocumentVersion::KeepNumberUnique(connection, *s.numbering, first) != held)
                stored.renumberedFrom = held;
        }
        for (const Rows &rows : s.rows)
            DataManage->ApplyChanges(rows.table, *DataManage->GetChanges(*rows.rows));
        if (s.post)
            s.post();
        // The version is read inside the transaction, after the post step, so it reflects every
        // write of this save.
        if (s.document)
            stored.version = DocumentVersion::Stored(connection, *s.document, first.text(s.document->keyField));
        connection.commitTrans();
    } catch (const DbException &error) {
        // Only a commit with an unknown outcome is remembered; any other failure means nothing was
        // stored.
        if (error.kind() == DbException::Kind::CommitUnknown)
            m_unknown = {connection.unresolvedCommit(), stored};
        failed(connection, s);
        throw;
    } catch (...) {
        failed(connection, s);
        throw;
    }
    // Finish runs outside the try, so an exception from it cannot reach the rollback path or
    // `failed` for a save that is already committed.
    Finish(stored);
}

void SaveStep::Finish(const Stored &stored)
{
    const Save &s = stored.save;
    if (s.document) {
        Recordset &master = *s.rows.front().rows;
        // The header gets its new version and is posted before acceptChanges, so this edit is
        // accepted with the rest instead of staying pending.
        master.setValue(VersionField, stored.version);
        master.post();
    }
    for (const Rows &rows : s.rows)
        rows.rows->acceptChanges();
    if (s.saved)
        s.saved(stored.renumberedFrom);
}

bool SaveStep::Resolve()
{
    if (m_unknown.mark.isEmpty())
        return false;
    switch (CommonDm->ADOCnt.outcomeOf(m_unknown.mark)) {
    case Connection::Outcome::Committed:
        // std::exchange clears m_unknown before Finish runs, so a save found stored is finished at
        // most once.
        Finish(std::exchange(m_unknown, {}).stored);
        return true;
    case Connection::Outcome::Aborted:
        m_unknown = {};
        return false;
    case Connection::Outcome::Unknown:
        break;
    }
    // Reached only on Unknown: m_unknown keeps its mark so a later call can ask again.
    throw AppException(DbException::messageOf(DbException::Kind::CommitUnknown));
}

bool SaveStep::ResolveBeforeClose()
{
    try {
        // The result is ignored; only whether the server could give an answer matters here.
        Resolve();
    } catch (const AppException &error) {
        PosApplication::showError(error);
        return false;
    }
    return true;
}

QString SaveStep::Notice(const QString &text, const QString &renumberedFrom, const QString &number)
{
    if (renumberedFrom.isEmpty())
        return text;
    // Example: renumberedFrom "A001" and number "A002" append one sentence naming "A001" first and
    // "A002" second; an empty renumberedFrom returns the text unchanged.
    return text + QStringLiteral("单号%1已被占用，已改为%2。").arg(renumberedFrom, number);
}
