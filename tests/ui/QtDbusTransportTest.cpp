#include <QCoreApplication>

#include "support/DdeClientContract.h"
#include "ui/QtDbusTransport.h"

namespace quorvex::test {
namespace {

INSTANTIATE_TEST_SUITE_P(
    QtDBus, DdeClientOverBus,
    ::testing::Values(DdeClientMaker{
        "QtDBus",
        [](const std::string& address) -> std::unique_ptr<DdeBusClient> {
          return ui::makeQtDdeClient(QString::fromStdString(address));
        },
        // The desktop program hears of the bus while it processes its messages.
        [](DdeBusClient& client, int ms) {
          QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
          client.processMessages(std::chrono::milliseconds(1));
        }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quorvex::test
