#!/usr/bin/env bash
# Installs everything a fresh Debian machine needs to build and run the monitor:
# MinGW-w64 (posix threads), CMake, Wine (32 and 64 bit), Xvfb and screenshot tools,
# clang for the native fuzz builds, Google Benchmark for the native benchmarks. Safe to
# run again; it skips what is there.
set -euo pipefail

need=()
command -v i686-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-i686-posix)
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix)
command -v i686-w64-mingw32-windres >/dev/null || need+=(binutils-mingw-w64-i686)
command -v x86_64-w64-mingw32-windres >/dev/null || need+=(binutils-mingw-w64-x86-64)
command -v cmake >/dev/null || need+=(cmake)
command -v ctest >/dev/null || need+=(cmake)
command -v wine >/dev/null || need+=(wine wine32:i386 wine64)
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xauth >/dev/null || need+=(xauth)
command -v xdpyinfo >/dev/null || need+=(x11-utils)
command -v import >/dev/null || need+=(imagemagick)
command -v clang++ >/dev/null || need+=(clang)
dpkg -s libclang-rt-14-dev >/dev/null 2>&1 || need+=(libclang-rt-14-dev)
command -v python3 >/dev/null || need+=(python3)
command -v ninja >/dev/null || need+=(ninja-build)
dpkg -s libbenchmark-dev >/dev/null 2>&1 || need+=(libbenchmark-dev)
# The benchmarks count a program's requests to the Wine server with strace.
command -v strace >/dev/null || need+=(strace)
# The end-to-end tests build en_US, de_DE and ja_JP locales for Wine from these sources.
[ -d /usr/share/i18n/locales ] || need+=(locales)
# Wine draws the caption buttons with the Marlett font of this package.
dpkg -s fonts-wine >/dev/null 2>&1 || need+=(fonts-wine)
# The SNMP end-to-end tests run an agent of their own and query it with these tools.
command -v snmpd >/dev/null || need+=(snmpd)
command -v snmpget >/dev/null || need+=(snmp)
# IPP printers are checked against CUPS's own IPP printer and client; the printer wants a
# system D-Bus and an Avahi daemon to start.
dpkg -s cups-ipp-utils >/dev/null 2>&1 || need+=(cups-ipp-utils)
dpkg -s dbus >/dev/null 2>&1 || need+=(dbus)
dpkg -s avahi-daemon >/dev/null 2>&1 || need+=(avahi-daemon)
# The exporter is checked with the real monitoring engine, its linter and its SNMP peer;
# the TLS tests make their own small certificate authority.
command -v prometheus >/dev/null || need+=(prometheus)
command -v promtool >/dev/null || need+=(prometheus)
command -v prometheus-snmp-exporter >/dev/null || need+=(prometheus-snmp-exporter)
command -v openssl >/dev/null || need+=(openssl)
# A CJK font for the Japanese module; the Wine prefixes map the Japanese dialog faces to it.
dpkg -s fonts-ipafont-gothic >/dev/null 2>&1 || need+=(fonts-ipafont-gothic)

if [ ${#need[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" </dev/null
