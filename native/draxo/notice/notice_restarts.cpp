#include "native/draxo/notice/notice_restarts.h"

#include <optional>

#include "native/draxo/notice/notice_book.h"
#include "native/draxo/notice/notice_envelope.h"

namespace korvel::core::notice {

void NoticeRestarts::PrepareRestart(std::shared_ptr<HistorySource> op, std::string_view envelope) {
  // Reading the envelope needs no lock; its result is only used under it.
  const std::optional<NoticeEnvelope> read = noticeEnvelope(envelope);
  NoticeBook& book = *_notice->_book;
  std::lock_guard lock(book.mu);
  OwnedBlockNotice& notice = *_notice;
  notice._pendingOp.reset();
  notice._pendingApplied.clear();
  if (notice._retired || !notice._eligible || book.current != _notice) return;
  if (!read || read->routing != notice._routing) {
    // A renewal changed what the tunnel blocks: the notice ends with the old routing.
    notice._retired = true;
    book.current.reset();
    return;
  }
  if (op && op->SetBlockedHistoryTicket(notice._config.Command)) {
    notice._pendingOp = std::move(op);
    notice._pendingApplied = read->payloadHash;
  }
}

void NoticeRestarts::RestartStarted(const std::shared_ptr<HistorySource>& op) {
  NoticeBook& book = *_notice->_book;
  std::lock_guard lock(book.mu);
  OwnedBlockNotice& notice = *_notice;
  if (!op || op != notice._pendingOp || book.current != _notice || notice._retired) return;
  notice._op = op;
  notice._applied = std::move(notice._pendingApplied);
  notice._pendingOp.reset();
  notice._pendingApplied.clear();
  notice._generation = ++book.sequence;
}

}  // namespace korvel::core::notice
