/*
 * Walks the rows of one SearchClips statement and reads single columns of the current row on
 * demand. The constructor only prepares the statement, so next() must have returned true before a
 * reader is called.
 */
#include "store/SearchScan.h"
#include "store/Catalogue.h"

#include "store/ClipDatabase.h"
#include "store/StampDays.h"

namespace norvessa {

namespace {

// SearchClips' columns.
constexpr int kTitle = 0, kCreator = 1, kTimeStamp = 2, kContent = 3, kId = 4, kDataFormat = 5;

}  // namespace

SearchScan::SearchScan(ClipDatabase& db) : statement_(db.prepare(sql::SearchClips)) {}

// Defined here because unique_ptr needs the complete ClipStatement to delete it.
SearchScan::~SearchScan() = default;

bool SearchScan::next() {
    return statement_->step() == StepResult::Row;
}

std::int64_t SearchScan::id() {
    return statement_->columnInt64(kId);
}

ClipKind SearchScan::kind() {
    return clipKindOf(statement_->columnInt(kDataFormat));
}

std::u16string_view SearchScan::title16() {
    return statement_->columnText16(kTitle);
}

std::u16string_view SearchScan::creator16() {
    return statement_->columnText16(kCreator);
}

std::u16string_view SearchScan::content16() {
    return statement_->columnText16(kContent);
}

std::string_view SearchScan::titleUtf8() {
    return statement_->columnUtf8Bytes(kTitle);
}

std::string_view SearchScan::contentUtf8() {
    return statement_->columnUtf8Bytes(kContent);
}

// The view may point into `scratch` instead of the row, so `scratch` must stay alive and unchanged
// while the view is in use.
std::string_view SearchScan::timeStamp(bool utf8File, std::string& scratch) {
    return stampText(*statement_, kTimeStamp, utf8File, scratch);
}

}  // namespace norvessa
