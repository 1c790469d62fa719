#!/usr/bin/env python3
"""Fails when a folder of the tree uses a folder above it in the declared order.

The order comes from layers.txt at the top of the tree: one floor a line, the bottom
floor first; folders named on one line share a floor and may not use each other. A
folder may use itself and any folder on a lower floor. A name with a slash (driver/setup)
makes that sub-folder a folder of its own; its parent then only holds such sub-folders
(and their build list), and a file belongs to the longest name that holds it. "Use" is an #include "folder/..."
line in a source or resource file, or a CMake target of the folder linking a target
defined in another folder. A top-level folder that holds code but is named nowhere in
the order is an error too, so that a new folder gets its place before it is used.

Usage: check_layers.py [TREE]   (TREE defaults to the folder above this script's tests/)
"""
import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.c', '.cpp', '.rc', '.rci', '.inc')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+(?:/[A-Za-z0-9_]+)*)/')
# Folders that hold no code of the system (build helpers, scripts, generated trees).
NOT_CODE = {'cmake', 'scripts', 'build', '.git', '.ci', 'docs'}


def read_order(tree):
    path = os.path.join(tree, 'layers.txt')
    floors = {}
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            for folder in line.split():
                if folder in floors:
                    sys.exit(f'layers.txt:{number}: {folder} is named twice')
                floors[folder] = number
    # Floors are numbered by line, so the bottom line has the smallest number.
    return floors


def folder_of(floors, rel_dir):
    """The folder of the order that holds rel_dir (a path relative to the tree, with /):
    the longest name of the order it starts with, else its top folder; None for the parent
    of named sub-folders itself."""
    parts = [p for p in rel_dir.split('/') if p and p != '.']
    for n in range(len(parts), 0, -1):
        name = '/'.join(parts[:n])
        if name in floors:
            return name
    if parts and any(f.startswith(parts[0] + '/') for f in floors):
        return None
    return parts[0] if parts else None


def top_folder(tree, path, floors=None):
    rel = os.path.relpath(os.path.dirname(path), tree).replace(os.sep, '/')
    return folder_of(floors or {}, rel)


def code_files(tree):
    for root, dirs, files in os.walk(tree):
        rel = os.path.relpath(root, tree)
        first = rel.split(os.sep, 1)[0]
        if rel != '.' and (first in NOT_CODE or first.startswith('.') or first.startswith('build')):
            dirs[:] = []
            continue
        for name in files:
            yield os.path.join(root, name)


def strip_cmake_comments(text):
    return '\n'.join(line.split('#', 1)[0] if not line.lstrip().startswith('#') else ''
                     for line in text.splitlines())


CALL = re.compile(r'\b(add_library|add_executable|target_link_libraries|foreach)\s*\(([^)]*)\)', re.S)
TOKEN = re.compile(r'[A-Za-z0-9_.+-]+|\$\{[A-Za-z0-9_]+\}')


def cmake_calls(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        text = strip_cmake_comments(f.read())
    for match in CALL.finditer(text):
        line = text.count('\n', 0, match.start()) + 1
        yield match.group(1), TOKEN.findall(match.group(2)), line


def main():
    tree = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), '..', '..', '..'))
    floors = read_order(tree)
    problems = []
    files = list(code_files(tree))

    code_folders = set()
    for path in files:
        if path.endswith(SOURCE_SUFFIXES) or os.path.basename(path) == 'CMakeLists.txt':
            rel = os.path.relpath(path, tree)
            folder = top_folder(tree, path, floors)
            if os.sep in rel and folder:
                code_folders.add(folder)
    for folder in sorted(code_folders - set(floors)):
        problems.append(f'{folder}/: not in the declared order (layers.txt)')

    def check(user, used, where, what):
        if used is None or user is None or used == user or used not in floors or user not in floors:
            return
        if floors[used] > floors[user]:
            problems.append(f'{where}: {user}/ uses {used}/ ({what}), a floor above it')
        elif floors[used] == floors[user]:
            problems.append(f'{where}: {user}/ uses {used}/ ({what}), a folder of its own floor')

    # Includes.
    for path in files:
        if not path.endswith(SOURCE_SUFFIXES):
            continue
        user = top_folder(tree, path, floors)
        with open(path, encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if m and os.path.isdir(os.path.join(tree, m.group(1).split('/')[0])):
                    check(user, folder_of(floors, m.group(1)),
                          f'{os.path.relpath(path, tree)}:{number}', line.strip())

    # Targets: where each is defined, then what each folder's targets link.
    lists = [p for p in files if os.path.basename(p) == 'CMakeLists.txt' or p.endswith('.cmake')]
    owner = {}
    for path in lists:
        for kind, tokens, _ in cmake_calls(path):
            if kind in ('add_library', 'add_executable') and tokens:
                owner.setdefault(tokens[0], top_folder(tree, path, floors))
    for path in lists:
        user = top_folder(tree, path, floors)
        loops = {}
        for kind, tokens, number in cmake_calls(path):
            if kind == 'foreach' and tokens:
                loops[tokens[0]] = tokens[1:]
            if kind != 'target_link_libraries':
                continue
            names = []
            for token in tokens[1:]:
                var = re.fullmatch(r'\$\{([A-Za-z0-9_]+)\}', token)
                names.extend(loops.get(var.group(1), []) if var else [token])
            for name in names:
                if name in owner:
                    check(user, owner[name], f'{os.path.relpath(path, tree)}:{number}',
                          f'links {name}')

    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} uses against the declared order')
        return 1
    print(f'layering: {len(code_folders)} folders follow the order of layers.txt')
    return 0


if __name__ == '__main__':
    sys.exit(main())
