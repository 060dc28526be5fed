#!/usr/bin/python3
# Segments each line of a UTF-8 file with Debian's jieba (posseg.cut without its hidden Markov model) and
# prints one JSON list of [word, tag] pairs per line. Usage: jiebacut.py FILE CACHE_FOLDER
import json
import logging
import sys

import jieba
import jieba.posseg

jieba.setLogLevel(logging.WARNING)
jieba.dt.tmp_dir = sys.argv[2]

with open(sys.argv[1], encoding="utf-8", newline="") as f:
    lines = f.read().split("\n")
if lines and lines[-1] == "":
    lines.pop()
out = sys.stdout
for line in lines:
    pairs = [[p.word, p.flag] for p in jieba.posseg.cut(line, HMM=False)]
    out.write(json.dumps(pairs, ensure_ascii=False) + "\n")
