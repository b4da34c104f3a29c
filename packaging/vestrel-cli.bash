# bash completion for vestrel-cli: the commands, each command's options, the values of --format and
# --sort, folders after --out, files after --manifest and for the SOURCEs. tests/install checks it
# against the program.

_vestrel_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  # "--sort=na" arrives as the words "--sort", "=", "na".
  if [[ $cur == = ]]; then
    cur=""
  elif [[ $prev == = ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W "drives scan undelete wipe dump-mft dump-sector cat -h --help --version" -- "$cur")
    return
  fi

  local selection="--name --modified-from --modified-to --created-from --created-to --larger-than --smaller-than
                   --min-status --record"
  local options
  case ${COMP_WORDS[1]} in
    drives) options="-f --format -a --all -d --drive -q --quiet" ;;
    scan) options="-f --format -s --sort --deep --carve -d --drive -q --quiet $selection" ;;
    undelete) options="-o --out -k --keep-folders --deep --carve --skip-existing -m --manifest -d --drive -q --quiet $selection" ;;
    wipe) options="-y --yes --deep --carve -d --drive -q --quiet $selection" ;;
    dump-mft) options="-o --out -d --drive -q --quiet $selection" ;;
    dump-sector) options="-o --out -d --drive -q --quiet" ;;
    cat) options="-d --drive -q --quiet $selection" ;;
    *) return ;;
  esac

  case $prev in
    -f | --format)
      local formats="table csv json"
      [[ ${COMP_WORDS[1]} == scan ]] && formats+=" dfxml"
      mapfile -t COMPREPLY < <(compgen -W "$formats" -- "$cur")
      return
      ;;
    -s | --sort)
      mapfile -t COMPREPLY < <(compgen -W "none name path status size created modified" -- "$cur")
      return
      ;;
    -o | --out)
      compopt -o filenames
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return
      ;;
    -m | --manifest)
      compopt -o filenames
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    -d | --drive | --name | --modified-from | --modified-to | --created-from | --created-to | --larger-than | --smaller-than | \
      --min-status | --record)
      return
      ;;
  esac

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "-h --help $options" -- "$cur")
  else
    compopt -o filenames
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
}
complete -F _vestrel_cli vestrel-cli
