#pragma once
// The exit codes that scripts rely on.
namespace vestrel::cli {

constexpr int kExitDone = 0;
constexpr int kExitPartly = 1;    // done, but a drive could not be scanned or a file could not be written
constexpr int kExitUsage = 2;     // bad usage, or a SOURCE that cannot be opened
constexpr int kExitStopped = 130;  // Ctrl+C

}  // namespace vestrel::cli
