-- kx_settle(): waits until the rows deleted or rewritten before the call are gone from a table stored
-- anew after it, for the cases whose rows must move (VACUUM FULL keeps them, and moves nothing, while
-- one transaction may still see them). A set-up includes it (\i tests/kx/settle.sql) and calls it
-- (CALL kx_settle(), or "> sql CALL kx_settle()" between two operations, which prints "(done)").
--
-- The server keeps a deleted row while any transaction that began before the delete still runs, in
-- any database (the oldest transaction running bounds the snapshot of the VACUUM itself: another test
-- beside the case, writing in a database of its own, is enough), or while another session of the
-- case's database holds a snapshot taken before it. It waits for both, and after two minutes fails,
-- naming the sessions, so that a case never silently tests rows that did not move.
CREATE OR REPLACE PROCEDURE kx_settle() LANGUAGE plpgsql AS $$
DECLARE
  -- age() counts from the next transaction identifier as it stood at its first use in this
  -- transaction, the call's start: a transaction that had an identifier before the call, or a
  -- snapshot from before it, has an age above 0.
  since bigint := '3'::xid::text::bigint + age('3'::xid);
  patience interval := '120 s';
  deadline timestamptz := clock_timestamp() + patience;
  holders text;
BEGIN
  LOOP
    PERFORM pg_stat_clear_snapshot();
    SELECT string_agg(format('pid %s (database %s, %s, transaction %s, snapshot from %s): %s', pid, datname, state,
                             backend_xid, backend_xmin, left(query, 80)), '; ')
      INTO holders FROM pg_stat_activity
      WHERE pid <> pg_backend_pid()
        AND ((backend_xid IS NOT NULL AND age(backend_xid) > 0)
             OR (datname = current_database() AND backend_xmin IS NOT NULL AND age(backend_xmin) > 0));
    EXIT WHEN holders IS NULL;
    IF clock_timestamp() > deadline THEN
      RAISE EXCEPTION 'kx_settle: the premise failed: after %, rows written before transaction % would still stay where they are in a table stored anew; still running: %',
        patience, since, holders;
    END IF;
    PERFORM pg_sleep(0.05);
  END LOOP;
END $$;
