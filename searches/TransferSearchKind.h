#pragma once

#include "searches/DocumentSearchFrm.h"

// The kind shared by the transfer-out and transfer-in searches: every document of the login
// warehouse, newest number first, read only.
TDocumentSearchFrm::SearchKind TransferSearchKind(const QString &caption, const QString &viewStem,
                                                  const QString &reportKind);
