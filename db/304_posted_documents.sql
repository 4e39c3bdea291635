-- Posted documents are frozen: only the document procedures change them.

-- Only the document procedures change a posted document; they open this gate for their own
-- statements and close it again.
create or replace function udf_SetDocumentGate(p_open boolean)
returns void
language sql
as $$
    select set_config('velmar.document_gate', case when p_open then 'on' else 'off' end, true)
$$;

create or replace function udf_DocumentGateOpen()
returns boolean
language sql
stable
as $$
    select coalesce(current_setting('velmar.document_gate', true), '') = 'on'
$$;

create or replace function udf_GuardPostedHeader()
returns trigger
language plpgsql
as $$
begin
    if old.Is_Hung = false and not udf_DocumentGateOpen() then
        raise exception '操作失败，此单据已结算！';
    end if;
    return case when tg_op = 'DELETE' then old else new end;
end
$$;

-- A line changed or deleted outside the procedures locks its header first, so it
-- waits for a posting of that document in progress and then sees it posted. The procedures'
-- own statements (gate open) do not call it at all (the triggers' when).
create or replace function udf_GuardPostedLine()
returns trigger
language plpgsql
as $$
declare
    v_ids varchar[];
begin
    if tg_op = 'DELETE' then v_ids := array[old.OperateMst_ID];
    else v_ids := array[old.OperateMst_ID, new.OperateMst_ID];
    end if;
    perform 1 from OperateMst where OperateMst_ID = any (v_ids) order by OperateMst_ID for update;
    if exists (select 1 from OperateMst where OperateMst_ID = any (v_ids) and Is_Hung = false) then
        raise exception '操作失败，此单据已结算！';
    end if;
    return case when tg_op = 'DELETE' then old else new end;
end
$$;

-- Lines written outside the procedures, once per statement: a sale's lines come in one
-- statement. Their headers are locked (the foreign key has waited for a posting in progress)
-- and then read again, so a document posted meanwhile refuses them.
create or replace function udf_GuardPostedLines()
returns trigger
language plpgsql
as $$
begin
    perform 1 from OperateMst
      where OperateMst_ID in (select distinct OperateMst_ID from line_rows)
      order by OperateMst_ID for update;
    if exists (select 1 from OperateMst
                where OperateMst_ID in (select OperateMst_ID from line_rows) and Is_Hung = false) then
        raise exception '操作失败，此单据已结算！';
    end if;
    return null;
end
$$;

create trigger tr_OperateMst_Posted before update or delete on OperateMst
    for each row execute function udf_GuardPostedHeader();
create trigger tr_OperateDtl_Posted before update or delete on OperateDtl
    for each row when (not udf_DocumentGateOpen()) execute function udf_GuardPostedLine();
create trigger tr_OperateDtl_PostedInsert after insert on OperateDtl
    referencing new table as line_rows
    for each statement when (not udf_DocumentGateOpen()) execute function udf_GuardPostedLines();
create trigger tr_CheckDtl_Posted before update or delete on CheckDtl
    for each row when (not udf_DocumentGateOpen()) execute function udf_GuardPostedLine();
create trigger tr_CheckDtl_PostedInsert after insert on CheckDtl
    referencing new table as line_rows
    for each statement when (not udf_DocumentGateOpen()) execute function udf_GuardPostedLines();
