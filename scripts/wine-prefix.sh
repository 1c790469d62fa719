# Shared by the scripts that make Wine prefixes of their own (sourced, not run): Wine's
# own fonts and the Japanese dialog faces in a prefix, and the Unix locale of a user.

# Debian's Wine 8 never looks in the folder of its own fonts-wine package: without these
# the caption buttons are drawn as letters and dialogs in another face. Japanese dialog
# faces are mapped to the CJK font, as the end-to-end harness does for its prefixes.
pwt_wine_fonts() {
  local dir="$WINEPREFIX/drive_c/windows/Fonts" f
  mkdir -p "$dir"
  for f in marlett.ttf tahoma.ttf tahomabd.ttf ms_sans_serif.ttf; do
    if [ -f "/usr/share/wine/fonts/$f" ] && [ ! -f "$dir/$f" ]; then cp "/usr/share/wine/fonts/$f" "$dir/"; fi
  done
  local marker="$WINEPREFIX/.pwt-japanese-faces" reg="$WINEPREFIX/pwt-japanese-faces.reg"
  [ -f "$marker" ] && return 0
  # One import for all of them; a file of registry version 5 is UTF-16.
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]\r\n'
    pwt_japanese_faces
    printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
    pwt_japanese_faces
  } | iconv -f UTF-8 -t UTF-16 >"$reg" || return 0
  wine reg import "Z:${reg//\//\\}" >/dev/null 2>&1 </dev/null && touch "$marker"
  rm -f "$reg"
}

# The faces of a Japanese Windows dialog, mapped to the CJK font of Debian's
# fonts-ipafont-gothic, as lines of a registry file.
pwt_japanese_faces() {
  printf '"%s"="%s"\r\n' "MS UI Gothic" IPAPGothic "MS PGothic" IPAPGothic "MS Gothic" IPAGothic \
    "ＭＳ Ｐゴシック" IPAPGothic "ＭＳ ゴシック" IPAGothic
}

# pwt_user_locale en|de|ja: exports LANG (and LOCPATH where the locale had to be built) of
# a user of that language; Wine takes the user's language and code page from it.
pwt_user_locale() {
  local name source locpath
  case "$1" in
    en) name=en_US.UTF-8 source=en_US ;;
    de) name=de_DE.UTF-8 source=de_DE ;;
    ja) name=ja_JP.UTF-8 source=ja_JP ;;
    *) echo "unknown language $1 (en, de or ja)" >&2; return 1 ;;
  esac
  locpath="$(pwt_locale "$name" "$source")" || { echo "no $name locale: install the locales package" >&2; return 1; }
  if [ -n "$locpath" ]; then export LOCPATH="$locpath"; fi
  unset LC_ALL LC_CTYPE LC_MESSAGES LANGUAGE
  export LANG="$name"
}

# pwt_locale NAME SOURCE: prints the LOCPATH under which the Unix locale NAME (e.g.
# ja_JP.UTF-8 from ja_JP) exists, building it into $BUILD/wine/locale as the end-to-end
# harness does when the system lacks it; prints nothing when the system has it, and fails
# when it cannot be built (the locales package is missing).
pwt_locale() {
  local name="$1" source="$2" key dir
  key="$(echo "$name" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')"
  if locale -a 2>/dev/null | tr 'A-Z' 'a-z' | grep -qx "$key"; then return 0; fi
  dir="$BUILD/wine/locale"
  mkdir -p "$dir"
  (
    flock 9
    if [ ! -d "$dir/$name" ]; then
      rm -rf "$dir/$name.tmp"
      localedef -i "$source" -f UTF-8 "$dir/$name.tmp" >/dev/null 2>&1
      [ -d "$dir/$name.tmp" ] && mv "$dir/$name.tmp" "$dir/$name"
    fi
  ) 9>"$BUILD/wine/locale.lock"
  [ -d "$dir/$name" ] || return 1
  echo "$dir"
}
