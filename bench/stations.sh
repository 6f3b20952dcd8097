#!/usr/bin/env bash
# Eight stations on one database table against pgbench on the same server, and the same eight
# stations on one workbook in a local folder, in one run. Not a test: it prints ratios.
#   bench/stations.sh [SECONDS]   (after a host build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-10}
stations=8
rows=600000  # more than the stations and pgbench's run of their take use in a minute
work=$root/build/bench-stations
cluster=$work/pg
rm -rf "$work"
mkdir -p "$work/db" "$work/book"
"$root/scripts/pg-cluster.sh" start "$cluster" >/dev/null
trap '"$root/scripts/pg-cluster.sh" remove "$cluster"' EXIT
. "$cluster/env"
export PGPASSWORD=$BRASKLET_PG_PASSWORD
psql_() { psql -q -h 127.0.0.1 -p "$BRASKLET_PG_PORT" -U brasklet -d brasklet -v ON_ERROR_STOP=1 "$@"; }

# The server as a line would keep it (the README's "Upkeep of the table"): autovacuum looks every
# second; and the server's time per statement counted, for the figures below.
psql_ -c "ALTER SYSTEM SET autovacuum_naptime = '1s'" \
  -c "ALTER SYSTEM SET shared_preload_libraries = 'pg_stat_statements'" \
  -c "ALTER SYSTEM SET track_activity_query_size = 8192"
"$root/scripts/pg-cluster.sh" stop "$cluster"
"$root/scripts/pg-cluster.sh" resume "$cluster"
# The table too: the serial indexed, the free rows indexed in key order, and vacuumed after every
# few thousand marks, so that the free rows' index does not fill up with burned ones.
psql_ <<SQL
CREATE EXTENSION pg_stat_statements;
CREATE TABLE sheet1 (id serial PRIMARY KEY, "序列号" text NOT NULL, "标志" integer, "烧录时间" timestamp, "工位" text)
  WITH (autovacuum_vacuum_scale_factor = 0, autovacuum_vacuum_threshold = 2000, autovacuum_vacuum_cost_delay = 0,
        autovacuum_analyze_scale_factor = 0, autovacuum_analyze_threshold = 20000);
INSERT INTO sheet1 ("序列号", "标志") SELECT 'BK' || lpad(i::text, 8, '0'), 0 FROM generate_series(1, $rows) i;
CREATE INDEX ON sheet1 ("序列号");
CREATE INDEX ON sheet1 (id) WHERE "标志" <> 1;
VACUUM ANALYZE sheet1;
SQL
# The server's time per transaction in the last run, and its statements per transaction: the
# statements of the run over `per` transactions.
server_time() {
  psql_ -At -F ' ' -c "SELECT round((sum(total_exec_time) / $1)::numeric, 4), round(sum(calls)::numeric / $1, 1)
    FROM pg_stat_statements WHERE calls >= $1 / 2"
}

echo "== $stations stations on one table, ${seconds}s"
psql_ -c "SELECT pg_stat_statements_reset()" >/dev/null
(for _ in $(seq 100); do
  q=$(psql_ -At -c "SELECT query FROM pg_stat_activity WHERE query LIKE 'WITH brasklet_held%' LIMIT 1")
  [ -n "$q" ] && { echo "$q" >"$work/take.query"; break; }
  sleep 0.05
done) &
db=$("$root/build/host/bench/stations" "$cluster/line.dsn" $stations "$seconds" "$work/db")
wait
echo "$db"
db_server=$(server_time "$(echo "$db" | sed -n 's/^serials \([0-9]*\).*/\1/p')")

# The stations' own take, run by pgbench on the same table made free again: how close the stations
# come to what the server does with their statement (its parameter, the station's name, fixed).
# The statement as the stations send it, constants and all, is caught from the server's activity.
take=$(cat "$work/take.query" 2>/dev/null || true)
take_tps=0
if [ -n "$take" ]; then
  psql_ -c "UPDATE sheet1 SET \"标志\" = 0, \"烧录时间\" = NULL, \"工位\" = NULL" -c "VACUUM ANALYZE sheet1"
  printf 'BEGIN;\n%s;\nEND;\n' "$(sed -E "s/[\$][0-9]+/'bench'/g" <<<"$take")" >"$work/take.sql"
  echo "== pgbench: the stations' take, $stations clients, ${seconds}s"
  taken=$(pgbench -h 127.0.0.1 -p "$BRASKLET_PG_PORT" -U brasklet -n -M prepared -c $stations -j $stations -T "$seconds" \
    -f "$work/take.sql" brasklet 2>/dev/null)
  take_tps=$(echo "$taken" | sed -n 's/^tps = \([0-9.]*\).*/\1/p' | tail -1)
  echo "tps $take_tps"
fi

echo "== pgbench: a single-row update transaction, $stations clients, ${seconds}s"
pgbench -h 127.0.0.1 -p "$BRASKLET_PG_PORT" -U brasklet -i -s 4 -q brasklet >/dev/null 2>&1
cat >"$work/update.sql" <<'SQL'
\set aid random(1, 400000)
BEGIN;
UPDATE pgbench_accounts SET abalance = abalance + 1 WHERE aid = :aid;
END;
SQL
psql_ -c "SELECT pg_stat_statements_reset()" >/dev/null
pg=$(pgbench -h 127.0.0.1 -p "$BRASKLET_PG_PORT" -U brasklet -n -c $stations -j $stations -T "$seconds" \
  -f "$work/update.sql" brasklet 2>/dev/null)
pg_tps=$(echo "$pg" | sed -n 's/^tps = \([0-9.]*\).*/\1/p' | tail -1)
pg_server=$(server_time "$(echo "$pg" | sed -n 's/^number of transactions actually processed: \([0-9]*\).*/\1/p')")
echo "tps $pg_tps"

echo "== $stations stations on one workbook in a local folder, ${seconds}s"
/usr/bin/python3 - "$work/book/line.xls" <<'PY'
import sys, xlwt
book = xlwt.Workbook(encoding="utf-8")
sh = book.add_sheet("sheet1")
sh.write(0, 0, "序列号"); sh.write(0, 1, "标志")
for i in range(1, 5001):
    sh.write(i, 0, "BK%08d" % i); sh.write(i, 1, 0)
book.save(sys.argv[1])
PY
book=$("$root/build/host/bench/stations" "$work/book/line.xls" $stations "$seconds" "$work/book")
echo "$book"

field() { echo "$1" | sed -n "s/.*$2 \([0-9.]*\).*/\1/p"; }
db_rate=$(field "$db" per_second) book_rate=$(field "$book" per_second)
echo "== ratios"
python3 - "$db_rate" "$pg_tps" "$book_rate" "$(field "$db" duplicates)" "$(field "$book" duplicates)" \
  $db_server $pg_server "${take_tps:-0}" <<'PY'
import sys
db, pg, book, dup_db, dup_book, db_ms, db_statements, pg_ms, pg_statements, take = map(float, sys.argv[1:])
print("table stations / pgbench update: %.2f  (goal >= 0.8)  %.0f vs %.0f per second" % (db / pg, db, pg))
if take:
    print("table stations / pgbench running their take: %.2f  (no goal)  %.0f vs %.0f per second" % (db / take, db, take))
print("server time per serial / per pgbench update: %.1f  (%.4f vs %.4f ms; %.0f vs %.0f statements)"
      % (db_ms / pg_ms, db_ms, pg_ms, db_statements, pg_statements))
print("table stations / workbook stations: %.1f  (%.0f vs %.1f per second)" % (db / book, db, book))
print("serials written twice: table %d, workbook %d  (goal 0)" % (dup_db, dup_book))
PY
