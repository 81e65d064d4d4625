/*
 * Keeps one current block notice and answers requests about it. prepare() works without the lock
 * because nobody else holds the new notice yet; publish() makes it current, bind() ties it to the
 * started payload, and the retire calls end it. A request is first checked for form, then run
 * through the caller's withOwned, and only inside that does answer() lock the book and check id,
 * selectors and history scope. Retirement is final, since publish(), bind() and answer() test the
 * flag under the same lock.
 */
#include "native/draxo/notice/block_notice.h"

#include "lib/crypto/bytes.h"
#include "lib/crypto/secure_memory.h"
#include "lib/text/trim.h"
#include "native/draxo/notice/history_view.h"
#include "native/draxo/notice/notice_book.h"
#include "native/draxo/notice/notice_envelope.h"
#include "native/draxo/notice/notice_reply.h"
#include "native/draxo/notice/notice_request.h"
#include "native/draxo/notice/notice_restarts.h"
#include "native/draxo/notice/notice_text.h"

namespace korvel::core::notice {

namespace {

std::string unsupported() { return std::string(kUnsupportedNoticeReply); }

bool sameSelector(std::string_view a, std::string_view b) {
  return crypto::constantTimeEqual(crypto::asBytes(a), crypto::asBytes(b));
}

// The request comes from the account that configured the notice. The selectors are
// compared in constant time: they are what stands between a caller and the history.
bool acceptsSelectors(const NoticeConfiguration& config, const NoticeRequest& request) {
  // All three comparisons run before the results are combined. Chaining the calls with && would
  // stop at the first mismatch, and the timing would tell which selector was wrong.
  const bool owner = sameSelector(request.owner, config.Owner);
  const bool command = sameSelector(request.command, config.Command);
  const bool auth = sameSelector(request.auth, config.Auth);
  return owner && command && auth;
}

}  // namespace

BlockNoticeState::BlockNoticeState() : _book(std::make_shared<NoticeBook>()) {}

BlockNoticeState::~BlockNoticeState() {
  // The current notice keeps the book alive; let go of it so neither outlives the state.
  std::lock_guard lock(_book->mu);
  // If this destroys the notice, the state's own _book reference still keeps the locked mutex
  // alive.
  _book->current.reset();
}

BlockNoticeState& BlockNoticeState::instance() {
  // Held by pointer so that no destructor runs at exit and threads still calling then find a valid
  // state.
  static BlockNoticeState* const state = new BlockNoticeState();
  return *state;
}

std::shared_ptr<OwnedBlockNotice> BlockNoticeState::prepare(std::string id, std::shared_ptr<HistorySource> op,
                                                            std::string_view configuration) {
  // The constructor is private, so std::make_shared cannot reach it.
  std::shared_ptr<OwnedBlockNotice> notice(new OwnedBlockNotice(_book, std::move(id)));
  std::optional<NoticeConfiguration> config = decodeNoticeConfiguration(configuration);
  if (config) {
    // The ticket must be taken before config is moved from below. A null op or a refused ticket
    // leaves the notice ineligible, though its configuration is stored.
    notice->_eligible = op && op->SetBlockedHistoryTicket(config->Command);
    notice->_config = std::move(*config);
  }
  notice->_op = std::move(op);
  return notice;
}

void BlockNoticeState::publish(const std::shared_ptr<OwnedBlockNotice>& notice) {
  if (!notice) return;
  NoticeBook& book = *notice->_book;
  std::lock_guard lock(book.mu);
  // A cancel can come before the publish; without this test it would be undone.
  if (notice->_retired) return;
  // Publishing again takes a new number. A notice displaced here is not marked retired, but
  // answer() no longer reaches it.
  notice->_generation = ++book.sequence;
  book.current = notice;
}

std::shared_ptr<NoticeRestarts> BlockNoticeState::bind(const std::shared_ptr<OwnedBlockNotice>& notice,
                                                       std::string_view envelope) {
  if (!notice) return nullptr;
  const std::optional<NoticeEnvelope> read = noticeEnvelope(envelope);
  if (!read) return nullptr;
  std::lock_guard lock(notice->_book->mu);
  // The flags are read under the lock, so a retirement that got there first wins over the bind.
  if (notice->_retired || !notice->_eligible || read->payloadHash != notice->_config.Payload) return nullptr;
  // From now on answer() asks for the history under this hash, even if a configure request
  // replaces _config.
  notice->_applied = read->payloadHash;
  notice->_routing = read->routing;
  return std::make_shared<NoticeRestarts>(notice);
}

void BlockNoticeState::retireState(const std::shared_ptr<OwnedBlockNotice>& notice) {
  if (!notice) return;
  NoticeBook& book = *notice->_book;
  std::lock_guard lock(book.mu);
  notice->_retired = true;
  // Compared first, so retiring an old notice does not remove a newer one.
  if (book.current == notice) book.current.reset();
}

void BlockNoticeState::retire(std::string_view id) {
  std::lock_guard lock(_book->mu);
  if (!_book->current || _book->current->_id != id) return;
  // Marked before the book lets go, so other holders, such as a pending publish() or bind(), see
  // the retirement.
  _book->current->_retired = true;
  _book->current.reset();
}

std::string BlockNoticeState::request(std::string_view id, std::string_view request, const OwnedUse& withOwned) {
  // An empty withOwned is refused here because calling an empty std::function throws.
  if (!isLowerHex(id, 32) || request.size() > kMaxNoticeRequestBytes || !withOwned) return unsupported();
  const std::optional<NoticeRequest> decoded = decodeNoticeRequest(request);
  if (!decoded) return unsupported();
  std::string reply;
  // The action refers to locals of this call, so withOwned must run it before returning and not
  // keep it.
  const bool ran = withOwned(id, [&] { reply = answer(id, *decoded); });
  // A false result discards even a finished reply, because the operation may have been stopped
  // meanwhile.
  if (!ran || reply.empty()) return unsupported();
  return std::string(text::trim(reply));
}

std::string BlockNoticeState::answer(std::string_view id, const NoticeRequest& request) {
  std::lock_guard lock(_book->mu);
  // A copy of the pointer, so the notice outlives the reset of _book->current in the retire
  // branch.
  const std::shared_ptr<OwnedBlockNotice> current = _book->current;
  if (!current || current->_id != id || current->_retired || !current->_eligible) return unsupported();
  OwnedBlockNotice& notice = *current;
  if (!acceptsSelectors(notice._config, request) || !notice._op) return unsupported();

  // Until bind() has recorded a hash, the configured payload stands in for it.
  const std::string applied = notice._applied.empty() ? notice._config.Payload : notice._applied;
  const std::optional<HistoryView> history =
      supportedHistory(notice._op->BlockedHistorySnapshot(notice._config.Command, applied));
  if (!history) return unsupported();
  const std::string& scope = history->profileScope.get_ref<const std::string&>();
  // The first request to get this far, whatever its method, fixes the scope and history generation
  // that snapshots report as the start.
  if (!notice._started) {
    notice._started = true;
    notice._startScope = scope;
    notice._startHistory = history->generation.get<std::string>();
  }
  // A changed scope refuses everything below, retire requests included.
  if (scope != notice._startScope) return unsupported();

  if (request.method == kRetireMethod) {
    notice._retired = true;
    _book->current.reset();
    return std::string(kAcceptedNoticeReply);
  }
  if (request.method == kConfigureMethod) {
    if (!request.configuration) return unsupported();
    std::optional<NoticeConfiguration> replacement = decodeNoticeConfigurationValue(*request.configuration);
    // Checked before anything is stored, so a refused replacement leaves the old configuration in
    // force.
    if (!replacement || !sameOwner(*replacement, notice._config)) return unsupported();
    notice._config = std::move(*replacement);
    return std::string(kAcceptedNoticeReply);
  }
  if (request.method == kSnapshotMethod) {
    SnapshotFacts facts;
    facts.applied = applied;
    facts.nativeGeneration = notice._generation;
    facts.startHistory = notice._startHistory;
    facts.startScope = notice._startScope;
    return snapshotNoticeReply(notice._config, *history, facts);
  }
  return unsupported();
}

// This and the wrappers below all use instance(), so a call by id acts on the same book the notice
// was published in.
std::shared_ptr<OwnedBlockNotice> prepareBlockedNotice(std::string id, std::shared_ptr<HistorySource> op,
                                                       std::string_view configuration) {
  return BlockNoticeState::instance().prepare(std::move(id), std::move(op), configuration);
}

void publishBlockedNotice(const std::shared_ptr<OwnedBlockNotice>& notice) {
  BlockNoticeState::instance().publish(notice);
}

std::shared_ptr<NoticeRestarts> bindNoticeRestarts(const std::shared_ptr<OwnedBlockNotice>& notice,
                                                   std::string_view envelope) {
  return BlockNoticeState::instance().bind(notice, envelope);
}

void retireBlockedNoticeState(const std::shared_ptr<OwnedBlockNotice>& notice) {
  BlockNoticeState::instance().retireState(notice);
}

void retireBlockedNotice(std::string_view id) { BlockNoticeState::instance().retire(id); }

std::string ownedBlockedNoticeRequest(std::string_view id, std::string_view request, const OwnedUse& withOwned) {
  return BlockNoticeState::instance().request(id, request, withOwned);
}

}  // namespace korvel::core::notice
