#pragma once
// Which plugin program the suite runs. By default the Linux build
// (build/monitoring). With MONITORING_E2E_PLUGIN naming another program and
// MONITORING_E2E_RUNNER the program that runs it (scripts/test-windows sets
// wine and build-windows/monitoring.exe), every test runs that one instead,
// through a small script that hands it its arguments, so the host stand-in
// starts it the same way.
#include <string>

namespace monitoring::e2e {

// The program to start as the plugin.
const std::string& PluginProgram();
// Whether the plugin under test is the Windows program.
bool PluginIsWindows();
// The host name of the sandbox's URLs: "localhost" for the Windows program
// (its TLS does not match an IP address against the certificate), else
// "127.0.0.1".
const std::string& SandboxHost();

}  // namespace monitoring::e2e

// A test about a mechanism the Windows program does not have (signals sent
// by kill, strace, prlimit, file modes) says so and skips there.
#define SKIP_FOR_WINDOWS_PLUGIN(reason)                             \
  do {                                                              \
    if (::monitoring::e2e::PluginIsWindows()) GTEST_SKIP() << reason; \
  } while (0)
