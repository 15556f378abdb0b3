#!/usr/bin/env python3
"""Albums and pages as the user meets them: `galerix --generate` timed as
whole processes (wall clock, median of several runs), each figure beside
its baseline from the same run:

  1. the set of a tree of 100 folders of 100 JPEG files each (albums one
     level deep, 60 entries a page, no thumbnail keys), against one page
     over the same 10,000 files in one folder (goal <= 1.5x), rerun over
     pages that are already there; then both written into empty folders,
     where the set's 200 pages are each made whole, synced and renamed;
  2. the same set with thumbnails, rerun with nothing changed, against the
     set without thumbnail keys (goal <= 1.3x); the rerun must write no
     thumbnail;
  3. peak memory of the set over the tree of 100 folders against a tree of
     10 folders of 100 files: it follows the largest folder, not the tree.

    albums_bench GALERIX [--keep DIR] [--runs N]

The files are made once with the vips command (libvips-tools).
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pictures_bench  # noqa: E402
from pictures_bench import reg_text, timed_env  # noqa: E402

FOLDERS = 100
PER_FOLDER = 100
ENTRY_PLAIN = '<a href="$FILE">$NAME</a>'
ENTRY_THUMBS = '<a href="$FILE"><img src="$THUMB" width="$TWIDTH" height="$THEIGHT" alt="$NAME"></a>'
ALBUM_PLAIN = '<a href="$FILE">$TITLE</a> ($COUNT)'
ALBUM_THUMBS = '<a href="$FILE"><img src="$THUMB" width="$TWIDTH" height="$THEIGHT" alt="$ALT"> $TITLE</a>'
HEADER = '<html><body><h1>$TITLE</h1>$UP $PREV $PAGE/$LASTPAGE $NEXT'


def write_store(config, schemes):
    """A store holding one named scheme per (name, entry, album entry, depth, page size), through --import."""
    lines = ['Windows Registry Editor Version 5.00', '']
    for name, entry, album, depth, size in schemes:
        key = 'HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix\\' + name
        lines += ['[%s\\Tags]' % key, '"StartBody"=%s' % reg_text(HEADER), '"EndBody"="</body></html>"',
                  '"Group"="0"', '"MiddleThumbnail"=""', '"PictureTypes"="jpg"',
                  '"AlbumDepth"="%d"' % depth, '"PageSize"="%d"' % size,
                  '', '[%s\\DefText]' % key, '"DefTextPairs"=%s' % reg_text(entry),
                  '"DefTextNones"=%s' % reg_text(entry), '"DefTextAlbum"=%s' % reg_text(album), '']
    reg = os.path.join(config, 'schemes.reg')
    with open(reg, 'w', encoding='utf-8', newline='\r\n') as f:
        f.write('\n'.join(lines))
    env = dict(os.environ, XDG_CONFIG_HOME=config)
    subprocess.run([pictures_bench.GALERIX, '--import', reg], check=True, env=env)
    return env


def make_pictures(folder):
    """A seed JPEG linked 10,000 times: into 100 folders of 100, into 10 of 100, and into one folder."""
    seed = os.path.join(folder, 'seed.jpg')
    if not os.path.exists(seed):
        subprocess.run(['vips', 'gaussnoise', seed + '[Q=85,strip]', '320', '240'], check=True)
    trees = {'tree': FOLDERS, 'small-tree': FOLDERS // 10}
    for name, count in trees.items():
        for f in range(count):
            album = os.path.join(folder, name, 'album %03d' % f)
            os.makedirs(album, exist_ok=True)
            for i in range(PER_FOLDER):
                path = os.path.join(album, 'DSC_%05d.jpg' % i)
                if not os.path.exists(path):
                    os.link(seed, path)
    flat = os.path.join(folder, 'flat')
    os.makedirs(flat, exist_ok=True)
    for i in range(FOLDERS * PER_FOLDER):
        path = os.path.join(flat, 'DSC_%05d.jpg' % i)
        if not os.path.exists(path):
            os.link(seed, path)
    return os.path.join(folder, 'tree'), os.path.join(folder, 'small-tree'), flat


def generate(scheme, examined, web):
    os.makedirs(web, exist_ok=True)
    return [pictures_bench.GALERIX, '--generate', '--scheme', scheme, '--base', web, '--examine', examined,
            '--output', os.path.join(web, 'index.html')]


def runs_of(pairs, runs):
    """Each command of `pairs` in turn, `runs` times: the median time and the largest peak memory of each."""
    times = [[] for _ in pairs]
    memory = [0.0 for _ in pairs]
    for _ in range(runs):
        for i, (command, env) in enumerate(pairs):
            seconds, megabytes = timed_env(command, env)
            times[i].append(seconds)
            memory[i] = max(memory[i], megabytes)
    return [(statistics.median(t), m) for t, m in zip(times, memory)]


def newest_write(folder):
    """The latest change time of anything below `folder`."""
    newest = 0
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            newest = max(newest, os.lstat(os.path.join(root, name)).st_mtime_ns)
    return newest


def main():
    pictures_bench.GALERIX = os.path.abspath(sys.argv[1])
    args = sys.argv[2:]
    keep = args[args.index('--keep') + 1] if '--keep' in args else None
    runs = int(args[args.index('--runs') + 1]) if '--runs' in args else 5
    folder = keep or tempfile.mkdtemp(prefix='albums_bench.')
    try:
        config = os.path.join(folder, 'config')
        shutil.rmtree(config, ignore_errors=True)
        os.makedirs(config)
        env = write_store(config, [('page', ENTRY_PLAIN, ALBUM_PLAIN, 0, 0),
                                   ('set', ENTRY_PLAIN, ALBUM_PLAIN, 1, 60),
                                   ('set-thumbs', ENTRY_THUMBS, ALBUM_THUMBS, 1, 60)])
        cpu = next((l.split(':', 1)[1].strip() for l in open('/proc/cpuinfo') if l.startswith('model name')), '?')
        print('%s, %d cores' % (cpu, os.cpu_count()))
        tree, small_tree, flat = make_pictures(folder)
        web = os.path.join(folder, 'web')

        (album_set, set_memory), (one_page, _) = runs_of(
            [(generate('set', tree, os.path.join(web, 'set')), env),
             (generate('page', flat, os.path.join(web, 'page')), env)], runs)
        print('1. %d folders of %d JPEG files, albums one level deep, 60 a page (median of %d)'
              % (FOLDERS, PER_FOLDER, runs))
        print('   the set of pages                    %7.3f s' % album_set)
        print('   one page over the same files        %7.3f s   ratio %.2f (goal <= 1.5)'
              % (one_page, album_set / one_page))

        fresh_set, fresh_page = [], []
        for _ in range(runs):
            for times, scheme, examined, name in ((fresh_set, 'set', tree, 'fresh-set'),
                                                  (fresh_page, 'page', flat, 'fresh-page')):
                target = os.path.join(web, name)
                shutil.rmtree(target, ignore_errors=True)
                times.append(timed_env(generate(scheme, examined, target), env)[0])
        fresh_set, fresh_page = statistics.median(fresh_set), statistics.median(fresh_page)
        print('   the set into an empty folder        %7.3f s' % fresh_set)
        print('   one page into an empty folder       %7.3f s   ratio %.2f'
              % (fresh_page, fresh_set / fresh_page))

        thumbs_web = os.path.join(web, 'thumbs')
        first = generate('set-thumbs', tree, thumbs_web)
        subprocess.run(first, check=True, env=env, stdout=subprocess.DEVNULL)  # makes the thumbnails
        thumbnails = os.path.join(thumbs_web, 'miniaturas')
        before = newest_write(thumbnails)
        (rerun, _), (plain, _) = runs_of([(first, env), (generate('set', tree, os.path.join(web, 'set')), env)],
                                         runs)
        untouched = newest_write(thumbnails) == before
        print('2. the same set with thumbnails, rerun with nothing changed (median of %d)' % runs)
        print('   with thumbnails                     %7.3f s   thumbnails written: %s'
              % (rerun, 'none' if untouched else 'SOME'))
        print('   without thumbnail keys              %7.3f s   ratio %.2f (goal <= 1.3)'
              % (plain, rerun / plain))

        (_, small_memory), = runs_of([(generate('set', small_tree, os.path.join(web, 'small')), env)], runs)
        print('3. peak memory of the set (largest folder %d files)' % PER_FOLDER)
        print('   %d folders                         %7.1f MiB' % (FOLDERS, set_memory))
        print('   %d folders                          %7.1f MiB   ratio %.2f'
              % (FOLDERS // 10, small_memory, set_memory / small_memory))
        if not untouched:
            sys.exit('a rerun with nothing changed wrote thumbnails')
    finally:
        if not keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    main()
