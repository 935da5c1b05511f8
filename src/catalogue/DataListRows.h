// Filling the catalogue's entries from DATALIST and CHILD_DATALIST rows, and the list read in
// one statement.
#pragma once

#include "catalogue/DataSentaku.h"

namespace data {
class TDM;
class TIBQuery;
}  // namespace data

namespace catalogue {

// An entry before anything is read into it.
TDataListRec InitialEntry();
// Steps 1 to 5 of filling an entry from the row on which the query stands.
void FillEntry(data::TIBQuery& q, TDataListRec& rec);

// The list, its count and the members of groups read in one statement each, inside the
// transaction the caller holds; false, with the list to be read again, where anything is not
// as the row-by-row reading would meet it (rows of one REC, or one ROWNO in a group, whose
// order the engine leaves open; a failed statement).
bool ReadListAtOnce(data::TDM& dm, TDataSentakuRecArray& list);

}  // namespace catalogue
