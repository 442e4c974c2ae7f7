/*
 * Loads the clip list on a thread that the constructor starts. The members it fills carry no lock,
 * so they may be read only after the join in take() or the destructor.
 */
#include "cliplist/ClipPreload.h"

#include <utility>

#include "store/ClipDatabase.h"

namespace norvessa {

ClipPreload::ClipPreload(std::string path) : path_(std::move(path)) {
    db_ = std::make_unique<ClipDatabase>();
    db_->setFileName(path_);
    thread_ = std::thread([this] { read(); });
}

ClipPreload::~ClipPreload() {
    if (thread_.joinable()) thread_.join();
}

void ClipPreload::read() {
    try {
        db_->open();
        opened_ = true;
        list_.loadFromDatabase(*db_);
    } catch (...) {
        // An exception leaving the thread would end the program, so take() rethrows it.
        error_ = std::current_exception();
    }
}

void ClipPreload::take(std::unique_ptr<ClipDatabase>& db, ClipList& list) {
    if (!thread_.joinable()) return;
    thread_.join();
    db = std::move(db_);
    if (opened_) {
        list.adoptEntries(list_);
    }
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

}  // namespace norvessa
