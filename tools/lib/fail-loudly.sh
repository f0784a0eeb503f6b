# Sourced by every set-up and test script: strict mode, and no silent exit.
#
# Under `set -e` a failing command ends a script without a word (a failed assignment
# such as key=$(dpkg-query ...) included). The ERR trap names the script, the line and
# the command and its status before the script ends, so a user sees what failed and why.
# set -E passes the trap into functions and command substitutions.
set -Eeuo pipefail
fail_loudly_report() {
  local status=$1 line=$2 command=$3
  echo "${0##*/}: line $line: \`$command' failed with status $status" >&2
}
trap 'fail_loudly_report $? $LINENO "$BASH_COMMAND"' ERR
