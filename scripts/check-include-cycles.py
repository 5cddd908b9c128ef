#!/usr/bin/env python3
"""Fails when the project's folders include each other in a cycle.

Reads the compile database of a build (compile_commands.json), follows the
#include lines of every translation unit and of every project header they
reach (resolved the way the compiler resolves them: the including file's own
folder for quoted names, then the -iquote and -I folders of its command), and
draws the graph of project folders: an edge from each folder to every other
folder whose headers its files include. A strongly connected group of two or
more folders is a cycle; each is printed with one include line that makes
each of its steps, and the check exits 1. Headers outside the source tree
(the system's, Qt's, the build folder's generated ones) are left out.

Usage: check-include-cycles.py [--source DIR] [--graph] BUILD/compile_commands.json
"""

import argparse
import json
import os
import re
import shlex
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def search_folders(command, directory):
    """The -iquote and -I folders of a compile command, absolute, in order."""
    words = shlex.split(command)
    quote, angle = [], []
    i = 0
    while i < len(words):
        word = words[i]
        for flag, into in (("-iquote", quote), ("-I", angle)):
            if word == flag and i + 1 < len(words):
                into.append(words[i + 1])
                i += 1
                break
            if word.startswith(flag) and len(word) > len(flag):
                into.append(word[len(flag):])
                break
        i += 1
    absolute = lambda folders: [os.path.normpath(os.path.join(directory, f)) for f in folders]
    return absolute(quote), absolute(angle)


def command_of(entry):
    if "command" in entry:
        return entry["command"]
    return " ".join(shlex.quote(a) for a in entry["arguments"])


class IncludeGraph:
    def __init__(self, source_root, excluded):
        self.root = source_root
        self.excluded = excluded
        self.edges = {}  # folder -> {folder: (including file, line number, name)}
        self.includes_of = {}  # (file, search folders) -> resolved project includes

    def in_project(self, path):
        if not path.startswith(self.root + os.sep):
            return False
        return not any(path == e or path.startswith(e + os.sep) for e in self.excluded)

    def folder(self, path):
        return os.path.relpath(os.path.dirname(path), self.root)

    def resolve(self, name, kind, including, quote, angle):
        folders = ([os.path.dirname(including)] + quote if kind == '"' else []) + angle
        for folder in folders:
            candidate = os.path.normpath(os.path.join(folder, name))
            if os.path.isfile(candidate):
                return candidate
        return None

    def project_includes(self, path, quote, angle):
        key = (path, tuple(quote), tuple(angle))
        if key in self.includes_of:
            return self.includes_of[key]
        found = []
        try:
            with open(path, encoding="latin-1") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = self.resolve(match.group(2), match.group(1), path, quote, angle)
                    if target is not None and self.in_project(target):
                        found.append((target, number, match.group(2)))
        except OSError:
            pass
        self.includes_of[key] = found
        return found

    def add_unit(self, path, quote, angle):
        pending, seen = [path], {path}
        while pending:
            current = pending.pop()
            for target, number, name in self.project_includes(current, quote, angle):
                here, there = self.folder(current), self.folder(target)
                if here != there:
                    where = (os.path.relpath(current, self.root), number, name)
                    self.edges.setdefault(here, {}).setdefault(there, where)
                if target not in seen:
                    seen.add(target)
                    pending.append(target)


def strongly_connected(edges):
    """Tarjan's groups of folders that all reach each other."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []
    nodes = sorted(set(edges) | {t for targets in edges.values() for t in targets})

    def visit(start):
        work = [(start, iter(sorted(edges.get(start, {}))))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = len(index)
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, {})))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                groups.append(sorted(group))

    for node in nodes:
        if node not in index:
            visit(node)
    return [g for g in groups if len(g) > 1]


def cycle_through(group, edges):
    """One closed path through the first folder of a group, by breadth first."""
    members = set(group)
    start = group[0]
    came_from = {start: None}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for child in sorted(edges.get(node, {})):
            if child not in members:
                continue
            if child == start:
                path = [node]
                while came_from[path[-1]] is not None:
                    path.append(came_from[path[-1]])
                path.reverse()
                return path + [start]
            if child not in came_from:
                came_from[child] = node
                queue.append(child)
    return [start]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("database", help="compile_commands.json of a build")
    parser.add_argument("--source", help="the source tree (default: this script's parent folder)")
    parser.add_argument("--graph", action="store_true", help="also print every folder's includes")
    arguments = parser.parse_args()

    root = os.path.realpath(arguments.source or os.path.join(os.path.dirname(__file__), os.pardir))
    database = os.path.realpath(arguments.database)
    with open(database) as stream:
        entries = json.load(stream)
    # The build folder's generated sources belong to no project folder.
    graph = IncludeGraph(root, [os.path.dirname(database)])
    units = 0
    for entry in entries:
        directory = entry.get("directory", ".")
        path = os.path.normpath(os.path.join(directory, entry["file"]))
        if not graph.in_project(path):
            continue
        quote, angle = search_folders(command_of(entry), directory)
        graph.add_unit(path, quote, angle)
        units += 1

    if arguments.graph:
        for folder in sorted(graph.edges):
            print(f"{folder} -> {', '.join(sorted(graph.edges[folder]))}")

    cycles = strongly_connected(graph.edges)
    folders = len(set(graph.edges) | {t for targets in graph.edges.values() for t in targets})
    if not cycles:
        print(f"No include cycle between folders ({units} translation units, {folders} folders).")
        return 0
    for group in cycles:
        path = cycle_through(group, graph.edges)
        print(f"Include cycle between folders: {' -> '.join(path)}")
        for here, there in zip(path, path[1:]):
            file, line, name = graph.edges[here][there]
            print(f"  {here} -> {there}: {file}:{line} includes \"{name}\"")
        if len(group) > len(path) - 1:
            print(f"  (the folders {', '.join(group)} all reach each other)")
    return 1


if __name__ == "__main__":
    sys.exit(main())
