# Sourced by every command: sets ZRV_ROOT and loads the shared functions, each part a file of
# its own beside this one (packages, building and testing, scratch folders, the test run's
# closing lines, releases); the Windows ones come with windows.sh. Sourced, not run.

ZRV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

source "$ZRV_ROOT/scripts/lib/packages.sh"
source "$ZRV_ROOT/scripts/lib/build.sh"
source "$ZRV_ROOT/scripts/lib/scratch-folder.sh"
source "$ZRV_ROOT/scripts/lib/test-report.sh"
source "$ZRV_ROOT/scripts/lib/release.sh"
