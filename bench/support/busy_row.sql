-- The busiest stock row of a shop's year: the year's data spreads its lines thinly (a handful of
-- events per stock row), so one good of warehouse A gets a busy year of its own, posted through
-- the posting procedures one document at a time: a receipt every 50 events at changing prices,
-- a transfer every 20, to warehouse B and back from it in turn (so a take-back of an early
-- receipt leaves costs pending a few hundred transfers deep), checkout sales in between. Called
-- with the stock row and the number of events: call pg_temp.lay_busy_row(store_id, events).
create procedure pg_temp.lay_busy_row(p_StoreID varchar, p_Events integer)
language plpgsql
as $$
declare
    s       Store%rowtype;
    v_provider varchar;
    v_other varchar;
    v_from  varchar;
    v_to    varchar;
    v_id    varchar;
    v_day   date;
    v_price numeric;
    v_status text;
begin
    select * into s from Store where Store_ID = p_StoreID;
    select Customer_ID into v_provider from Customer where Customer_Type = '供应商' order by Customer_No limit 1;
    select Department_ID into v_other from Department where Department_ID <> s.Department_ID
     order by Department_No limit 1;
    for i in 1 .. p_Events loop
        v_id := '{B1000000-0000-0000-0000-' || lpad(i::text, 12, '0') || '}';
        v_day := date '2026-01-01' + i * 364 / p_Events;
        v_price := 5 + i % 7;
        if i % 50 = 1 then
            insert into OperateMst (OperateMst_ID, Operate_No, Operate_Type, Store_Dir, Operate_Date, Customer_ID,
                                    Discount, Is_Cash, Department_ID, Creator, Create_Time)
            values (v_id, (select StoreCode from usp_CreateStoreCode(s.Department_ID, 'GS')), '采购收货', 1, v_day,
                    v_provider, 100, false, s.Department_ID, 'bench', localtimestamp(0));
            insert into OperateDtl (OperateMst_ID, Material_ID, Color, Spec, Qty, Price, Amount)
            values (v_id, s.Material_ID, s.Color, s.Spec, 60, v_price, 60 * v_price);
            select Status into v_status from usp_BaseOperate(v_id);
        elsif i % 20 = 10 then
            v_from := case when i / 20 % 2 = 0 then s.Department_ID else v_other end;
            v_to := case when v_from = v_other then s.Department_ID else v_other end;
            insert into OperateMst (OperateMst_ID, Operate_No, Operate_Type, Store_Dir, Operate_Date, Discount,
                                    Department_ID, TransferDept_ID, Creator, Create_Time)
            values (v_id, (select StoreCode from usp_CreateStoreCode(v_from, 'DB')), '调拨出', -1, v_day,
                    100, v_from, v_to, 'bench', localtimestamp(0));
            insert into OperateDtl (OperateMst_ID, Material_ID, Color, Spec, Qty, Price, Amount)
            values (v_id, s.Material_ID, s.Color, s.Spec, 5, 0, 0);
            select Status into v_status from usp_Transfer(v_id);
        else
            insert into OperateMst (OperateMst_ID, Operate_No, Operate_Type, Store_Dir, Operate_Date, Customer_ID,
                                    Discount, Is_Cash, Department_ID, Creator, Create_Time, Gathering, Card_No)
            values (v_id, (select StoreCode from usp_CreateStoreCode(s.Department_ID, 'XF')), '零售', -1, v_day,
                    '{00000000-0000-0000-0000-000000000000}', 100, true, s.Department_ID, '收银员1',
                    localtimestamp(0), 100, '');
            insert into OperateDtl (OperateMst_ID, Material_ID, Color, Spec, Qty, Price, Amount, Rebate)
            values (v_id, s.Material_ID, s.Color, s.Spec, 1, 9, 9, 100);
            select Status into v_status from usp_BaseOperate(v_id);
        end if;
        if v_status <> '' then
            raise exception 'busy row: %', v_status;
        end if;
        commit;
    end loop;
end
$$;
