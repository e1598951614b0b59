/*
 * Runs the shared DdeClientOverBus tests on ui::QtDdeClient, giving them a way to build a client
 * for an address and a way to let time pass while Qt's events are handled.
 */
#include "ui/QtDdeClient.h"

#include <QCoreApplication>
#include <QThread>

#include "support/DdeClientContract.h"

namespace quorvex::test {
namespace {

INSTANTIATE_TEST_SUITE_P(
    QtDBus, DdeClientOverBus,
    ::testing::Values(DdeClientMaker{
        "QtDBus",
        [](const std::string& address) -> std::unique_ptr<DdeClient> {
          return std::make_unique<ui::QtDdeClient>(QString::fromStdString(address));
        },
        [](DdeClient&, int ms) {
          // processEvents returns as soon as nothing is pending, so the short sleep keeps a
          // polling caller from spinning.
          QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
          QThread::msleep(1);
        }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quorvex::test
