#!/usr/bin/python3
# The reference side of the segmentation benchmark. Builds the corpus, times Debian's jieba on it and writes
# its words and tags.
#
# Corpus: the Simplified Chinese manual pages of Debian's manpages-zh (GNU FDL 1.2 or later,
# /usr/share/doc/manpages-zh/copyright), taken in file-name order with the roff requests and font escapes
# removed, line by line until it holds at least the asked number of characters.
#
# Usage: jiebabench.py CORPUS_OUT TOKENS_OUT CACHE_FOLDER CHARACTERS
# Prints one JSON object: the seconds of jieba's first load from dict.txt (fresh cache folder), the seconds
# of posseg.cut(HMM=False) over the corpus, and the corpus's character count.
import glob
import gzip
import json
import logging
import re
import sys
import time

corpus_out, tokens_out, cache, wanted = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

escape = re.compile(r"\\f[BIRP]|\\f\(..|\\\(..|\\[-&e|^ ]|\\s[-+]?\d")
han = re.compile("[\u4e00-\u9fd5]")
lines, size = [], 0
for name in sorted(glob.glob("/usr/share/man/zh_CN/man*/*.gz")):
    with gzip.open(name, "rb") as f:
        text = f.read().decode("utf-8", "ignore")
    for line in text.splitlines():
        if line.startswith((".", "'")) or not han.search(line):
            continue
        line = escape.sub("", line).strip()
        lines.append(line)
        size += len(line)
    if size >= wanted:
        break
with open(corpus_out, "w", encoding="utf-8", newline="\n") as f:
    f.write("\n".join(lines) + "\n")

start = time.perf_counter()
import jieba  # noqa: E402

jieba.setLogLevel(logging.WARNING)
jieba.dt.tmp_dir = cache
import jieba.posseg  # noqa: E402  (reads the tags of dict.txt)

jieba.dt.initialize()  # builds the prefix dictionary from dict.txt
load = time.perf_counter() - start

start = time.perf_counter()
results = [list(jieba.posseg.cut(line, HMM=False)) for line in lines]
cut = time.perf_counter() - start

with open(tokens_out, "w", encoding="utf-8", newline="\n") as f:
    for pairs in results:
        f.write(" ".join(p.word + "/" + p.flag for p in pairs) + "\n")
print(json.dumps({"load": load, "cut": cut, "chars": size}))
