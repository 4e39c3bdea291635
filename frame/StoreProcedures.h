#pragma once

#include <QString>

class Connection;

// Calls of the database's number series and document procedures on the program's connection.
namespace StoreProcedures {

// Number series; any failure raises "连接服务器失败，请检查服务器是否已启动！".
QString CreateStoreCode(const QString &departmentId, const QString &codeType);
QString CreateCustCode(const QString &codeType);
int CreateFlowCode();
QString CreateMaterialNo();

// Runs a procedure with the one argument `id` that answers with a Status row; a non-empty
// Status is raised as the message. Server errors pass through as they are.
void RunWithStatus(const QString &procedure, const QString &id);
void RunWithStatus(Connection &connection, const QString &procedure, const QString &id);

// Books again the later events that take-backs left queued, one step per transaction, until no
// stock row is pending or every queued row is held by another session past a step's wait.
// Returns the number of stock rows still pending, those reached through transfers included.
// Server errors pass through; the rest stays queued.
int RunStockReplay(Connection &connection);

} // namespace StoreProcedures
