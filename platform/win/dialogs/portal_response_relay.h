#pragma once

// PortalResponseRelay: the receiver of a desktop portal request's "Response" bus signal. Qt
// delivers a bus signal only to a declared slot, hence this small object; it hands the
// portal's response code and results on.

#include <QtCore/QObject>
#include <QtCore/QVariantMap>

#include <functional>

namespace korvel::platform::win {

class PortalResponseRelay final : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<void(uint response, const QVariantMap& results)>;

  explicit PortalResponseRelay(Handler handler);

 public Q_SLOTS:
  void response(uint code, const QVariantMap& results);

 private:
  Handler _handler;
};

}  // namespace korvel::platform::win
