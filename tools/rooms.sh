# The rooms' order, read by tools/check-doors (includes) and tools/check-links (symbols); the
# picture is in platform/README.md.
# shellcheck shell=bash disable=SC2034  # the tables are read by the tools that source this

# The rooms each room of the layer may use: itself and those below it. gdiplus and user stand side
# by side; the shell and the accessibility bridge (a11y) stand on user, side by side.
declare -A below=(
  [base]="base"
  [backend]="base backend"
  [kernel]="base backend kernel"
  [gdi]="base backend kernel gdi"
  [gdiplus]="base backend kernel gdi gdiplus"
  [user]="base backend kernel gdi user"
  [shell]="base backend kernel gdi user shell"
  [a11y]="base backend kernel gdi user a11y"
  [testing]="base backend kernel gdi gdiplus user shell testing"
)
# Inside user, the parts of its src/ each part may include: the window core under all; the
# controls and the dialog manager on it, side by side.
declare -A user_below=(
  [core]="core"
  [controls]="core controls"
  [dialog]="core dialog"
)
# The same for the program's subsystems: the application frame on top of the others, trimming on
# the view, res/ for all.
declare -A builds_on=(
  [app]="app view trim dpi res"
  [trim]="trim view res"
  [view]="view res"
  [dpi]="dpi res"
  [res]="res"
)
