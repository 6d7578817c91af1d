# Shared by the project's commands: installs missing Debian packages, then configures and
# builds the project. Sourced, not run; each part is a file of its own beside this one.

ZRV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

source "$ZRV_ROOT/scripts/lib/packages.sh"
source "$ZRV_ROOT/scripts/lib/build.sh"
source "$ZRV_ROOT/scripts/lib/scratch-folder.sh"
source "$ZRV_ROOT/scripts/lib/test-report.sh"
source "$ZRV_ROOT/scripts/lib/release.sh"
