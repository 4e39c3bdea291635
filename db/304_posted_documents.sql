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

-- A line written, changed or deleted outside the procedures locks its header first, so it
-- waits for a posting of that document in progress and then sees it posted.
create or replace function udf_GuardPostedLine()
returns trigger
language plpgsql
as $$
declare
    v_ids varchar[];
begin
    if udf_DocumentGateOpen() then
        return case when tg_op = 'DELETE' then old else new end;
    end if;
    if tg_op = 'INSERT' then v_ids := array[new.OperateMst_ID];
    elsif tg_op = 'DELETE' then v_ids := array[old.OperateMst_ID];
    else v_ids := array[old.OperateMst_ID, new.OperateMst_ID];
    end if;
    perform 1 from OperateMst where OperateMst_ID = any (v_ids) order by OperateMst_ID for update;
    if exists (select 1 from OperateMst where OperateMst_ID = any (v_ids) and Is_Hung = false) then
        raise exception '操作失败，此单据已结算！';
    end if;
    return case when tg_op = 'DELETE' then old else new end;
end
$$;

create trigger tr_OperateMst_Posted before update or delete on OperateMst
    for each row execute function udf_GuardPostedHeader();
create trigger tr_OperateDtl_Posted before insert or update or delete on OperateDtl
    for each row execute function udf_GuardPostedLine();
create trigger tr_CheckDtl_Posted before insert or update or delete on CheckDtl
    for each row execute function udf_GuardPostedLine();
